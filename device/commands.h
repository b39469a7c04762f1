// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command buttons as data: one row per button, one generic request builder per kind of button.
#include "device/registers.h"
#include "device/requests.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace tk86 {

// The reply a request awaits, by the window's pending command code.
enum class Pending : std::int32_t {
    AutoDetect = -1, // the auto-search drives the port; the window ignores replies
    None = 0,        // a write or the restart: the reply is only logged
    CH1Temp = 2,
    CH2Temp = 3,
    CH3Temp = 4,
    CH4Temp = 5,
    AllTemps = 6,
    RandomId = 8,
    StationAddress = 9,
    BaudIndex = 10,
    CH1Type = 11,
    CH2Type = 12,
    CH3Type = 13,
    CH4Type = 14,
    AllTypes = 15,
    InternalTemp = 18,
    CH1Offset = 31,
    CH2Offset = 32,
    CH3Offset = 33,
    CH4Offset = 34,
    AllOffsets = 35,
    StopBitsIndex = 50,
    ParityIndex = 51,
};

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

// How a read reply's registers are shown, one register a control.
enum class Step {
    None,
    Temperature, // signed tenths, -2048 shown as "错误"
    Tenths,      // signed tenths, no error value
    Unsigned,    // 0..65535 in decimal
    Index,       // low byte of the value as a list position, within the row's listSize
    SensorType,  // low byte of the value as a sensor code
};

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

// One command button: what it sends, what it blanks and needs, and how its reply is shown.
struct CommandRow {
    std::string_view name; // the button's control name
    CommandKind kind;
    Pending pending;        // the reply now awaited; None for writes and the restart
    std::string_view templ; // what follows the station digits, used as written (lower case kept)
    ControlList blanks;     // controls blanked before sending
    BlankHow blankHow = BlankHow::Text;
    ControlList needsSelection; // lists that must have a selection, else "请先选择"
    ControlList inputs;         // controls whose value the request carries, in request order
    Step step = Step::None;     // reads: how each register of the reply is shown
    ControlList fills;          // reads: the control of each register, in register order
    int listSize = 0;           // Index steps: the list's number of entries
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
    // The code the restart request carries; it must match the module's firmware.
    virtual std::uint16_t RestartValue() const { return RestartCode; }
};

std::span<const CommandRow> CommandTable();
// The row of a button, or nullptr.
const CommandRow* FindCommand(std::string_view name);
// The read row that awaits `pending`, or nullptr (writes, the restart, the auto-search).
const CommandRow* FindRead(Pending pending);

// The request of a button press, or why nothing may be sent. Checks run in this order: the selections
// the row needs, the station address, then the values.
RequestResult BuildRequest(const CommandRow& row, const CommandInputs& in);

} // namespace tk86
