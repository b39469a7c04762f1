// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/commands.h"

#include "device/registers.h"

namespace tk86 {

namespace {

using K = CommandKind;
using B = BlankHow;
using P = Pending;
using S = Step;

// A read that blanks the controls its reply fills.
constexpr CommandRow Read(std::string_view name, Pending pending, std::string_view templ, Step step,
                          ControlList fills, BlankHow how = B::Text, int listSize = 0) {
    // fills is passed twice: the controls blanked for the read are the same ones its reply is
    // shown in. The two empty lists between them say that no selection is needed and no input is
    // read.
    return {name, K::Read, pending, templ, fills, how, {}, {}, step, fills, listSize};
}
// A read of a list index that blanks nothing (bt keeps its selection until the reply).
constexpr CommandRow ReadKeeping(std::string_view name, Pending pending, std::string_view templ,
                                 std::string_view list, int listSize) {
    // The blanking list is empty here, while the list that takes the reply is still named.
    return {name, K::Read, pending, templ, {}, B::Text, {}, {}, S::Index, {list}, listSize};
}
// A write that carries list selections: each list must have one.
constexpr CommandRow WriteLists(std::string_view name, CommandKind kind, std::string_view templ,
                                ControlList lists) {
    // The lists are passed twice: as needsSelection, which BuildRequest checks first, and as
    // inputs, from which the builder takes the values.
    return {name, kind, P::None, templ, {}, B::Text, lists, lists, S::None, {}, 0};
}
// A write that carries the numbers typed into text fields.
constexpr CommandRow WriteFields(std::string_view name, CommandKind kind, std::string_view templ,
                                 ControlList fields) {
    // needsSelection stays empty, since text fields have no selection; the builder parses each
    // field and refuses a bad one.
    return {name, kind, P::None, templ, {}, B::Text, {}, fields, S::None, {}, 0};
}

// Channel order matters in these three lists: it is the order of the consecutive registers. The
// builders for all channels append values in this order, so a swapped name would write to the
// wrong channel.
constexpr ControlList AllTemps = {"CH1", "CH2", "CH3", "CH4"};
constexpr ControlList AllTypes = {"IN_Type1", "IN_Type2", "IN_Type3", "IN_Type4"};
constexpr ControlList AllOffsets = {"just1", "just2", "just3", "just4"};
constexpr int BaudEntries = static_cast<int>(BaudIndexNames.size());
constexpr int StopEntries = static_cast<int>(StopBitsIndexNames.size());
constexpr int ParityEntries = static_cast<int>(ParityIndexNames.size());

// Every command button of the window: its frame after the station digits (exactly as written), the
// reply it awaits and how that reply is shown.
constexpr CommandRow Rows[] = {
    // Channel temperatures
    Read("Command8", P::CH1Temp, " 03 00 28 00 01", S::Temperature, {"CH1"}),
    Read("Command9", P::CH2Temp, " 03 00 29 00 01", S::Temperature, {"CH2"}),
    Read("Command10", P::CH3Temp, " 03 00 2A 00 01", S::Temperature, {"CH3"}),
    Read("Command11", P::CH4Temp, " 03 00 2B 00 01", S::Temperature, {"CH4"}),
    Read("Command12", P::AllTemps, " 03 00 28 00 04", S::Temperature, AllTemps),
    // Offsets
    Read("Command2", P::CH1Offset, " 03 01 F4 00 01", S::Tenths, {"just1"}),
    Read("Command14", P::CH2Offset, " 03 01 F5 00 01", S::Tenths, {"just2"}),
    Read("Command16", P::CH3Offset, " 03 01 F6 00 01", S::Tenths, {"just3"}),
    Read("Command18", P::CH4Offset, " 03 01 F7 00 01", S::Tenths, {"just4"}),
    Read("Command22", P::AllOffsets, " 03 01 F4 00 04", S::Tenths, AllOffsets),
    WriteFields("Command3", K::WriteOffset, " 06 01 F4 ", {"just1"}),
    WriteFields("Command13", K::WriteOffset, " 06 01 F5 ", {"just2"}),
    WriteFields("Command15", K::WriteOffset, " 06 01 F6 ", {"just3"}),
    WriteFields("Command17", K::WriteOffset, " 06 01 F7 ", {"just4"}),
    WriteFields("Command19", K::WriteAllOffsets, " 10 01 F4 00 04 08 ", AllOffsets),
    // Sensor types
    Read("Command27", P::CH1Type, " 03 00 DC 00 01", S::SensorType, {"IN_Type1"}, B::Selection),
    Read("Command40", P::CH2Type, " 03 00 DD 00 01", S::SensorType, {"IN_Type2"}, B::Selection),
    Read("Command31", P::CH3Type, " 03 00 DE 00 01", S::SensorType, {"IN_Type3"}, B::Selection),
    Read("Command33", P::CH4Type, " 03 00 DF 00 01", S::SensorType, {"IN_Type4"}, B::Selection),
    Read("Command28", P::AllTypes, " 03 00 dc 00 04", S::SensorType, AllTypes, B::Text),
    WriteLists("Command26", K::WriteType, " 06 00 DC 00 ", {"IN_Type1"}),
    WriteLists("Command41", K::WriteType, " 06 00 DD 00 ", {"IN_Type2"}),
    WriteLists("Command32", K::WriteType, " 06 00 DE 00 ", {"IN_Type3"}),
    WriteLists("Command34", K::WriteType, " 06 00 DF 00 ", {"IN_Type4"}),
    WriteLists("Command25", K::WriteAllTypes, " 10 00 dc 00 04 08 ", AllTypes),
    // Station address of the module
    Read("Command20", P::StationAddress, " 03 00 1e 00 01", S::Unsigned, {"fhGPRSaddr"}),
    WriteFields("Command21", K::WriteAddress, " 06 00 1e ", {"fhGPRSaddr"}),
    // The module's line settings
    ReadKeeping("Command7", P::BaudIndex, " 03 00 1f 00 01", "bt", BaudEntries),
    WriteLists("Command6", K::WriteIndex, " 06 00 1f 00 ", {"bt"}),
    Read("Command65", P::StopBitsIndex, " 03 00 22 00 01", S::Index, {"usart_stop"}, B::Selection,
         StopEntries),
    WriteLists("Command64", K::WriteIndex, " 06 00 22 00 ", {"usart_stop"}),
    Read("Command55", P::ParityIndex, " 03 00 23 00 01", S::Index, {"usart_PS"}, B::Selection, ParityEntries),
    WriteLists("Command60", K::WriteIndex, " 06 00 23 00 ", {"usart_PS"}),
    // Internal temperature, ID, restart
    Read("Command37", P::InternalTemp, " 03 00 20 00 01", S::Tenths, {"device_Temp"}),
    Read("Command29", P::RandomId, " 03 00 21 00 01", S::Unsigned, {"random_ID"}),
    {"Command38", K::Restart, P::None, " 06 00 25 ", {}, B::Text, {}, {}, S::None, {}, 0},
};

// Names the control at fault along with the reason, and leaves the text unset. The name is copied
// into a string, since the argument is only a view.
RequestResult Refused(Refusal why, std::string_view control = {}) {
    RequestResult r;
    r.refusal = why;
    r.control = std::string(control);
    return r;
}

// Leaves refusal at its default; BuildRequest adds the station afterwards.
RequestResult Request(std::string text) {
    RequestResult r;
    r.text = std::move(text);
    return r;
}

// The module's code for the selection of a sensor type list, or nothing for no (or no such) entry.
std::optional<std::uint8_t> SelectedType(const CommandInputs& in, std::string_view list) {
    const int pos = in.Selection(list);
    // Checked before the cast to 8 bits below, which would turn -1 into 255 and 256 into 0.
    if (pos < 0 || pos >= static_cast<int>(SensorTypes.size())) return std::nullopt;
    std::uint8_t code = 0;
    ListIndex_to_type(static_cast<std::uint8_t>(pos), code);
    return code;
}

// The template brings its own leading space: "01" and " 03 00 28 00 01" join to "01 03 00 28 00
// 01".
std::string BuildRead(const CommandRow& row, std::string_view station) {
    return std::string(station) + std::string(row.templ);
}

// The list position itself is the value written. The template already ends in the register's high
// byte, "00 ", so only the low byte is appended: position 5 at station 1 gives "01 06 00 1f 00
// 05".
RequestResult BuildWriteIndex(const CommandRow& row, std::string_view station, const CommandInputs& in) {
    const int pos = in.Selection(row.inputs[0]);
    if (pos < 0 || pos > 0xFF) return Refused(Refusal::NeedSelection, row.inputs[0]);
    return Request(std::string(station) + std::string(row.templ) + HexByte(static_cast<std::uint8_t>(pos)));
}

// Unlike BuildWriteIndex, this sends the module's code for the chosen type, not its position in
// the list.
RequestResult BuildWriteType(const CommandRow& row, std::string_view station, const CommandInputs& in) {
    const auto code = SelectedType(in, row.inputs[0]);
    if (!code) return Refused(Refusal::NeedSelection, row.inputs[0]);
    return Request(std::string(station) + std::string(row.templ) + HexByte(*code));
}

RequestResult BuildWriteAllTypes(const CommandRow& row, std::string_view station, const CommandInputs& in) {
    std::string text = std::string(station) + std::string(row.templ);
    for (std::size_t i = 0; i < row.inputs.size(); ++i) {
        const auto code = SelectedType(in, row.inputs[i]);
        if (!code) return Refused(Refusal::NeedSelection, row.inputs[i]);
        // Each code fills a whole register, so a 00 high byte goes before it. The template ends
        // with a space, so only the later groups bring their own. Four lists give 8 bytes,
        // matching the 08 in the template.
        text += (i == 0 ? "00 " : " 00 ") + HexByte(*code);
    }
    return Request(std::move(text));
}

RequestResult BuildWriteOffset(const CommandRow& row, std::string_view station, const CommandInputs& in) {
    const auto tenths = ParseOffset(in.Text(row.inputs[0]));
    if (!tenths) return Refused(Refusal::BadOffset, row.inputs[0]);
    // The cast keeps the two's complement pattern of a negative offset: -5 tenths goes out as the
    // word FFFB.
    return Request(std::string(station) + std::string(row.templ) +
                   HexWord(static_cast<std::uint16_t>(*tenths)));
}

RequestResult BuildWriteAllOffsets(const CommandRow& row, std::string_view station, const CommandInputs& in) {
    // Every field is checked before anything is built, so a bad fourth field sends nothing at all.
    std::string text = std::string(station) + std::string(row.templ);
    for (std::size_t i = 0; i < row.inputs.size(); ++i) {
        const auto tenths = ParseOffset(in.Text(row.inputs[i]));
        if (!tenths) return Refused(Refusal::BadOffset, row.inputs[i]);
        // One word per field, four in all, to match the register count 00 04 and byte count 08
        // fixed in the template. Adding a field to the row would mean changing both numbers.
        text += (i == 0 ? "" : " ") + HexWord(static_cast<std::uint16_t>(*tenths));
    }
    return Request(std::move(text));
}

// The address takes the full register word, so this template stops after the register number,
// without the 00 that the index and type writes carry.
RequestResult BuildWriteAddress(const CommandRow& row, std::string_view station, const CommandInputs& in) {
    const auto value = ParseAddressValue(in.Text(row.inputs[0]));
    if (!value) return Refused(Refusal::BadAddress, row.inputs[0]);
    return Request(std::string(station) + std::string(row.templ) + HexWord(*value));
}

// The value comes from the inputs object, not from a control in the row, so there is nothing to
// refuse and plain text is returned.
std::string BuildRestart(const CommandRow& row, std::string_view station, const CommandInputs& in) {
    return std::string(station) + std::string(row.templ) + HexWord(in.RestartValue());
}

} // namespace

// Rows is a constant with static lifetime, so this view and the pointers returned by the two
// finders stay valid for the whole run.
std::span<const CommandRow> CommandTable() {
    return Rows;
}

// Compares the exact, case-sensitive name row by row; nullptr when no row has it.
const CommandRow* FindCommand(std::string_view name) {
    for (const CommandRow& row : Rows)
        if (row.name == name) return &row;
    return nullptr;
}

const CommandRow* FindRead(Pending pending) {
    // None has to be turned away: every write row carries it, so the search would return the first
    // write, Command3. No row carries AutoDetect.
    if (pending == Pending::None || pending == Pending::AutoDetect) return nullptr;
    for (const CommandRow& row : Rows)
        if (row.pending == pending) return &row;
    return nullptr;
}

// Checks the selections, then the station, then lets the builder for the row's kind check its own
// inputs. The first failure ends it, so a refusal names one control only. The text has no checksum
// yet; CompleteFrame appends that.
RequestResult BuildRequest(const CommandRow& row, const CommandInputs& in) {
    // Done before the station is parsed: with both a list unset and a bad station, the list is the
    // one reported.
    for (std::string_view list : row.needsSelection)
        if (in.Selection(list) < 0) return Refused(Refusal::NeedSelection, list);

    const auto station = ParseStation(in.Text(StationControl));
    if (!station) return Refused(Refusal::BadStation, StationControl);
    // The station goes in front of every template as its two hex digits, so station 10 starts the
    // frame with 0A.
    const std::string digits = HexByte(*station);

    RequestResult r;
    switch (row.kind) {
    case K::Read:
        // A read cannot be refused from here on, so its builder returns bare text that is wrapped
        // here, as for Restart. The other builders return a RequestResult because they may still
        // refuse.
        r = Request(BuildRead(row, digits));
        break;
    case K::WriteIndex:
        r = BuildWriteIndex(row, digits, in);
        break;
    case K::WriteType:
        r = BuildWriteType(row, digits, in);
        break;
    case K::WriteAllTypes:
        r = BuildWriteAllTypes(row, digits, in);
        break;
    case K::WriteOffset:
        r = BuildWriteOffset(row, digits, in);
        break;
    case K::WriteAllOffsets:
        r = BuildWriteAllOffsets(row, digits, in);
        break;
    case K::WriteAddress:
        r = BuildWriteAddress(row, digits, in);
        break;
    case K::Restart:
        r = Request(BuildRestart(row, digits, in));
        break;
    }
    // Also set when the builder refused; only the two early returns above leave station at its
    // default. Callers must look at refusal before using the text.
    r.station = *station;
    return r;
}

} // namespace tk86
