#pragma once
// The command buttons as data: one row per button, one generic request builder per kind of button.
#include "device/requests.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace tk86 {

enum class CommandKind {
    Read,            // blanks its fields, awaits a reply of its pending code
    WriteIndex,      // one index list (bt, usart_stop, usart_PS): the position of the selection
    WriteType,       // one sensor type list: the module's code of the selection
    WriteAllTypes,   // the four sensor type lists, function 10
    WriteOffset,     // one offset field in tenths
    WriteAllOffsets, // the four offset fields, function 10
    WriteAddress,    // the station address value of fhGPRSaddr
    Restart,         // the restart code to the restart register
};

// How a read button blanks a control before sending: a text becomes a single space, a list loses its
// selection.
enum class BlankHow { Text, Selection };

// Up to four control names, usable in constant tables.
struct ControlList {
    std::array<std::string_view, 4> names{};
    std::size_t count = 0;
    constexpr ControlList() = default;
    constexpr ControlList(std::initializer_list<std::string_view> list) {
        for (std::string_view n : list)
            names[count++] = n;
    }
    constexpr const std::string_view* begin() const { return names.data(); }
    constexpr const std::string_view* end() const { return names.data() + count; }
    constexpr std::size_t size() const { return count; }
    constexpr bool empty() const { return count == 0; }
    constexpr std::string_view operator[](std::size_t i) const { return names[i]; }
};

struct CommandRow {
    std::string_view name; // the button's control name
    CommandKind kind;
    int pendingCmd;         // the code of the reply now awaited; 0 for writes and the restart
    std::string_view templ; // what follows the station digits, used as written (lower case kept)
    ControlList blanks;     // controls blanked before sending
    BlankHow blankHow = BlankHow::Text;
    ControlList needsSelection; // lists that must have a selection, else "请先选择"
    ControlList inputs;         // controls whose value the request carries, in request order
};

// The control holding the station address every request goes to.
inline constexpr std::string_view StationControl = "Slaveaddr";

// What the builders read from the window.
class CommandInputs {
public:
    virtual ~CommandInputs() = default;
    // A text field's or an editable list's text, UTF-8.
    virtual std::string Text(std::string_view control) const = 0;
    // A list's selected position, -1 for none.
    virtual int Selection(std::string_view control) const = 0;
};

std::span<const CommandRow> CommandTable();
// The row of a button, or nullptr.
const CommandRow* FindCommand(std::string_view name);

// The request of a button press, or why nothing may be sent. Checks run in this order: the selections
// the row needs, the station address, then the values.
RequestResult BuildRequest(const CommandRow& row, const CommandInputs& in);

// The generic builders, one per kind; each takes the station digits already checked.
std::string BuildRead(const CommandRow& row, std::string_view station);
RequestResult BuildWriteIndex(const CommandRow& row, std::string_view station, const CommandInputs& in);
RequestResult BuildWriteType(const CommandRow& row, std::string_view station, const CommandInputs& in);
RequestResult BuildWriteAllTypes(const CommandRow& row, std::string_view station, const CommandInputs& in);
RequestResult BuildWriteOffset(const CommandRow& row, std::string_view station, const CommandInputs& in);
RequestResult BuildWriteAllOffsets(const CommandRow& row, std::string_view station, const CommandInputs& in);
RequestResult BuildWriteAddress(const CommandRow& row, std::string_view station, const CommandInputs& in);
std::string BuildRestart(const CommandRow& row, std::string_view station);

} // namespace tk86
