// SPDX-License-Identifier: GPL-3.0-or-later
// What a user types and picks, through the request builder of every command button. Each press
// is checked against the button's request worked out here on its own: nothing is sent for a list
// without a selection, a station address or new module address that is not a whole number 0 to 255
// (a fraction is refused), or an offset that is not a decimal number or whose tenths do not fit 16 bits;
// otherwise exactly the frame of the button's register, function and encoded values.
//
// Input: 7 bytes pick the selections of bt, usart_stop, usart_PS and IN_Type1..4 (none, or a
// position the list has); the rest is the texts of Slaveaddr, fhGPRSaddr and just1..just4, one per
// line.
#include "device/commands.h"

#include <array>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

using Bytes = std::vector<std::uint8_t>;

struct List {
    std::string_view name;
    int size;
};
constexpr std::array<List, 7> Lists = {{{"bt", 12},
                                        {"usart_stop", 3},
                                        {"usart_PS", 3},
                                        {"IN_Type1", 10},
                                        {"IN_Type2", 10},
                                        {"IN_Type3", 10},
                                        {"IN_Type4", 10}}};
constexpr std::array<std::string_view, 6> Fields = {"Slaveaddr", "fhGPRSaddr", "just1",
                                                    "just2",     "just3",      "just4"};
// The module's code of each sensor list position.
constexpr std::array<std::uint8_t, 10> TypeCodes = {0x00, 0x01, 0x10, 0x11, 0x12,
                                                    0x13, 0x14, 0x15, 0x16, 0x17};

class Inputs final : public tk86::CommandInputs {
public:
    std::map<std::string, std::string, std::less<>> texts;
    std::map<std::string, int, std::less<>> selections;
    std::string Text(std::string_view control) const override {
        const auto it = texts.find(control);
        return it == texts.end() ? std::string() : it->second;
    }
    int Selection(std::string_view control) const override {
        const auto it = selections.find(control);
        return it == selections.end() ? -1 : it->second;
    }
};

// A decimal number as the refusal rules read it: blanks (space, tab) around, an optional sign, ASCII
// digits with at most one point and at least one digit. strtod does the conversion here.
std::optional<double> Number(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
        t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t'))
        t.remove_suffix(1);
    bool negative = false;
    if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    int digits = 0, points = 0;
    for (char c : t) {
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.')
            ++points;
        else
            return std::nullopt;
    }
    if (digits == 0 || points > 1) return std::nullopt;
    const std::string body(t);
    const double v = std::strtod(body.c_str(), nullptr);
    if (!std::isfinite(v)) return std::nullopt;
    return negative ? -v : v;
}

// A whole number 0..255 after rounding halves to even (the default rounding of nearbyint).
std::optional<std::uint8_t> Byte(const std::string& text) {
    const auto v = Number(text);
    // A whole number only: a fraction is refused, never rounded.
    if (!v || std::floor(*v) != *v || !(*v >= 0 && *v <= 255)) return std::nullopt;
    return static_cast<std::uint8_t>(*v);
}

std::optional<std::int16_t> Tenths(const std::string& text) {
    const auto v = Number(text);
    if (!v) return std::nullopt;
    const double r = std::nearbyint(*v * 10.0);
    if (!(r >= -32768 && r <= 32767)) return std::nullopt;
    return static_cast<std::int16_t>(r);
}

// Hex frame text, read here without the codec: pieces of hex digits between single spaces.
std::optional<Bytes> Hex(std::string_view text) {
    Bytes out;
    for (std::size_t start = 0;;) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        const std::string_view piece = text.substr(start, end - start);
        if (piece.empty() || piece.size() > 2) return std::nullopt;
        unsigned v = 0;
        for (char c : piece) {
            const int d = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                 : -1;
            if (d < 0) return std::nullopt;
            v = v * 16 + static_cast<unsigned>(d);
        }
        out.push_back(static_cast<std::uint8_t>(v));
        if (end == text.size()) return out;
        start = end + 1;
    }
}

enum class Kind { Read, Index, Type, AllTypes, Offset, AllOffsets, Address, Restart };

struct Button {
    std::string_view name;
    Kind kind;
    std::uint8_t function;
    std::uint16_t reg;
    std::uint16_t count;         // Read: registers read
    std::string_view input = {}; // Index, Type, Offset, Address: the control carried
};

// Every command button: the register it reads or writes, from the module's register map.
constexpr Button Buttons[] = {
    {"Command8", Kind::Read, 3, 0x28, 1},
    {"Command9", Kind::Read, 3, 0x29, 1},
    {"Command10", Kind::Read, 3, 0x2A, 1},
    {"Command11", Kind::Read, 3, 0x2B, 1},
    {"Command12", Kind::Read, 3, 0x28, 4},
    {"Command2", Kind::Read, 3, 0x1F4, 1},
    {"Command14", Kind::Read, 3, 0x1F5, 1},
    {"Command16", Kind::Read, 3, 0x1F6, 1},
    {"Command18", Kind::Read, 3, 0x1F7, 1},
    {"Command22", Kind::Read, 3, 0x1F4, 4},
    {"Command3", Kind::Offset, 6, 0x1F4, 1, "just1"},
    {"Command13", Kind::Offset, 6, 0x1F5, 1, "just2"},
    {"Command15", Kind::Offset, 6, 0x1F6, 1, "just3"},
    {"Command17", Kind::Offset, 6, 0x1F7, 1, "just4"},
    {"Command19", Kind::AllOffsets, 0x10, 0x1F4, 4},
    {"Command27", Kind::Read, 3, 0xDC, 1},
    {"Command40", Kind::Read, 3, 0xDD, 1},
    {"Command31", Kind::Read, 3, 0xDE, 1},
    {"Command33", Kind::Read, 3, 0xDF, 1},
    {"Command28", Kind::Read, 3, 0xDC, 4},
    {"Command26", Kind::Type, 6, 0xDC, 1, "IN_Type1"},
    {"Command41", Kind::Type, 6, 0xDD, 1, "IN_Type2"},
    {"Command32", Kind::Type, 6, 0xDE, 1, "IN_Type3"},
    {"Command34", Kind::Type, 6, 0xDF, 1, "IN_Type4"},
    {"Command25", Kind::AllTypes, 0x10, 0xDC, 4},
    {"Command20", Kind::Read, 3, 0x1E, 1},
    {"Command21", Kind::Address, 6, 0x1E, 1, "fhGPRSaddr"},
    {"Command7", Kind::Read, 3, 0x1F, 1},
    {"Command6", Kind::Index, 6, 0x1F, 1, "bt"},
    {"Command65", Kind::Read, 3, 0x22, 1},
    {"Command64", Kind::Index, 6, 0x22, 1, "usart_stop"},
    {"Command55", Kind::Read, 3, 0x23, 1},
    {"Command60", Kind::Index, 6, 0x23, 1, "usart_PS"},
    {"Command37", Kind::Read, 3, 0x20, 1},
    {"Command29", Kind::Read, 3, 0x21, 1},
    {"Command38", Kind::Restart, 6, 0x25, 1},
};

constexpr std::uint16_t RestartCode = 0xA55A;

void Word(Bytes& b, std::uint16_t w) {
    b.push_back(static_cast<std::uint8_t>(w >> 8));
    b.push_back(static_cast<std::uint8_t>(w & 0xFF));
}

// The frame (without trailer) a press must send, or nothing when it must be refused.
std::optional<Bytes> Expected(const Button& b, const Inputs& in) {
    const auto selected = [&](std::string_view list) { return in.Selection(list); };
    // Lists first: a write of lists needs every one selected.
    std::vector<std::string_view> lists;
    if (b.kind == Kind::Index || b.kind == Kind::Type) lists = {b.input};
    if (b.kind == Kind::AllTypes) lists = {"IN_Type1", "IN_Type2", "IN_Type3", "IN_Type4"};
    for (std::string_view l : lists)
        if (selected(l) < 0) return std::nullopt;
    const auto station = Byte(in.Text("Slaveaddr"));
    if (!station) return std::nullopt;

    Bytes f = {*station, b.function};
    Word(f, b.reg);
    switch (b.kind) {
    case Kind::Read:
        Word(f, b.count);
        break;
    case Kind::Index:
        Word(f, static_cast<std::uint16_t>(selected(b.input)));
        break;
    case Kind::Type:
        Word(f, TypeCodes[static_cast<std::size_t>(selected(b.input))]);
        break;
    case Kind::AllTypes:
        Word(f, 4);
        f.push_back(8);
        for (std::string_view l : lists)
            Word(f, TypeCodes[static_cast<std::size_t>(selected(l))]);
        break;
    case Kind::Offset: {
        const auto t = Tenths(in.Text(b.input));
        if (!t) return std::nullopt;
        Word(f, static_cast<std::uint16_t>(*t));
        break;
    }
    case Kind::AllOffsets:
        Word(f, 4);
        f.push_back(8);
        for (std::string_view field : {"just1", "just2", "just3", "just4"}) {
            const auto t = Tenths(in.Text(field));
            if (!t) return std::nullopt;
            Word(f, static_cast<std::uint16_t>(*t));
        }
        break;
    case Kind::Address: {
        const auto a = Byte(in.Text(b.input));
        if (!a) return std::nullopt;
        Word(f, *a);
        break;
    }
    case Kind::Restart:
        Word(f, RestartCode);
        break;
    }
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::fesetround(FE_TONEAREST);
    // The table holds these buttons and no others.
    static const bool tableMatches = [] {
        for (const Button& b : Buttons)
            Check(tk86::FindCommand(b.name) != nullptr);
        for (const tk86::CommandRow& row : tk86::CommandTable()) {
            bool known = false;
            for (const Button& b : Buttons)
                known = known || b.name == row.name;
            Check(known);
        }
        return true;
    }();
    Check(tableMatches);

    Inputs in;
    std::size_t i = 0;
    for (const List& l : Lists)
        in.selections[std::string(l.name)] = i < size ? data[i++] % (l.size + 1) - 1 : -1;
    const std::string_view rest(reinterpret_cast<const char*>(data) + i, size - i);
    std::size_t at = 0;
    for (std::string_view field : Fields) {
        if (at > rest.size()) break;
        const std::size_t end = std::min(rest.find('\n', at), rest.size());
        in.texts[std::string(field)] = std::string(rest.substr(at, end - at));
        at = end + 1;
    }

    for (const Button& b : Buttons) {
        const tk86::RequestResult r = tk86::BuildRequest(*tk86::FindCommand(b.name), in);
        const auto expected = Expected(b, in);
        Check(r.ok() == expected.has_value());
        if (!expected) {
            Check(r.text.empty());
            continue;
        }
        const auto sent = Hex(r.text);
        Check(sent && *sent == *expected);
        Check(r.station == (*expected)[0]);
    }
    return 0;
}
