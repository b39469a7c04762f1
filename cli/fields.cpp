// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/fields.h"

#include "device/linecodes.h"
#include "device/stations.h"
#include "profile/values.h"

#include <algorithm>

namespace tk86::cli {
namespace {

using namespace profile;

// Translates between the names a user types, the module's register words and the values printed.
// Two constant tables drive it: one lists the blocks that can be read, the other the settings that
// can be written, and a row's Kind picks the conversion. BlocksOf turns group names into pointers
// to table rows, and Decode turns one register word into a Value. ParseAssignments goes the other
// way through Encode, then passes the new word back through Decode, so a setting is shown exactly
// as a later read of that word would be. No state is kept between calls.
QString Q(std::string_view s) {
    // The length is passed along because a string_view need not end in a zero byte.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Row order is the order in which BlocksOf returns blocks. The count must equal the number of
// names given, at most four; the remaining names stay empty. Pointers to these rows stay valid for
// the whole run.
constexpr Block Table[] = {
    {"temps", Reg::ChannelTemp, 4, Kind::Temperature, {"CH1", "CH2", "CH3", "CH4"}},
    {"internal", Reg::InternalTemp, 1, Kind::Internal, {"internal"}},
    {"id", Reg::RandomId, 1, Kind::Unsigned, {"id"}},
    {"offsets", Reg::Offset, 4, Kind::Offset, {"offset1", "offset2", "offset3", "offset4"}},
    {"types", Reg::SensorType, 4, Kind::Type, {"type1", "type2", "type3", "type4"}},
    {"address", Reg::StationAddress, 1, Kind::Unsigned, {"address"}},
    {"baud", Reg::BaudIndex, 1, Kind::Baud, {"baud"}},
    {"stop", Reg::StopBitsIndex, 1, Kind::Stop, {"stop"}},
    {"parity", Reg::ParityIndex, 1, Kind::Parity, {"parity"}},
};

// Groups that name several blocks.
struct Group {
    std::string_view name;
    std::initializer_list<std::string_view> blocks;
};
// Each block name must match a Table name exactly, since one that matches nothing is passed over
// without an error.
const Group Groups[] = {
    {"line", {"baud", "stop", "parity"}},
};

QString Tenths(int t) {
    return Q(TenthsText(t));
}

Value Known(std::string_view name, const QString& text, const QJsonValue& json, const QString& csv) {
    return Value{Q(name), text, json, {}, csv};
}

// The reason carries the whole word because the message may name just its low byte: if index 255
// names no rate, 0x01FF gives "index 255 names no rate (register value 511)".
Value Unknown(std::string_view name, std::uint16_t word, const QString& what) {
    return Value{Q(name),
                 QStringLiteral("? (%1)").arg(what),
                 QJsonValue(),
                 QStringLiteral("%1 (register value %2)").arg(what).arg(word),
                 {}};
}

} // namespace

std::span<const Block> Blocks() {
    return Table;
}

const Block* FindBlock(std::string_view name) {
    for (const Block& b : Table)
        if (b.name == name) return &b;
    return nullptr;
}

std::vector<const Block*> BlocksOf(const QStringList& groups, QString& error) {
    // One flag per table row makes repeats harmless and fixes the order: "parity temps parity"
    // yields temps, then parity. With no groups every flag starts true and the loop below does not
    // run.
    std::vector<bool> wanted(std::size(Table), groups.isEmpty());
    for (const QString& g : groups) {
        const std::string name = g.toStdString();
        bool found = false;
        for (std::size_t i = 0; i < std::size(Table); ++i)
            if (name == "all" || Table[i].name == name) wanted[i] = found = true;
        for (const Group& grp : Groups)
            if (grp.name == name)
                for (std::string_view b : grp.blocks)
                    for (std::size_t i = 0; i < std::size(Table); ++i)
                        if (Table[i].name == b) wanted[i] = found = true;
        // One unknown name discards the groups already matched. A successful call selects at least
        // one block, so an empty result means error was set.
        if (!found) {
            error =
                QStringLiteral("unknown read group '%1' (temps internal id offsets types address line baud "
                               "stop parity all)")
                    .arg(g);
            return {};
        }
    }
    std::vector<const Block*> out;
    for (std::size_t i = 0; i < std::size(Table); ++i)
        if (wanted[i]) out.push_back(&Table[i]);
    return out;
}

Value Decode(Kind kind, std::string_view name, std::uint16_t word) {
    // Temperatures and offsets are two's complement tenths: 0xFFF6 is 65526 unsigned but -10 here,
    // shown as -1.0.
    const auto s = static_cast<std::int16_t>(word);
    switch (kind) {
    case Kind::Temperature:
        // Just the channel temperatures have this error value. Internal and Offset enter below the
        // check, so the same word there is an ordinary number.
        if (s == ChannelErrorValue)
            return Value{
                Q(name), QStringLiteral("错误"), QJsonValue(), QStringLiteral("channel error (-2048)"), {}};
        [[fallthrough]];
    case Kind::Internal:
    case Kind::Offset:
        return Known(name, Tenths(s), s / 10.0, Tenths(s));
    case Kind::Unsigned:
        return Known(name, QString::number(word), static_cast<int>(word), QString::number(word));
    case Kind::Type:
        if (const auto n = SensorNameOf(word)) return Known(name, Q(*n), Q(*n), Q(*n));
        return Unknown(name, word,
                       QStringLiteral("code 0x%1 names no sensor").arg(word & 0xFF, 2, 16, QChar('0')));
    case Kind::Baud:
        // The module's index is its low byte.
        if (const auto rate = profile::RateOfBaudIndex(word & 0xFF))
            return Known(name, QString::number(*rate), *rate, QString::number(*rate));
        return Unknown(name, word, QStringLiteral("index %1 names no rate").arg(word & 0xFF));
    case Kind::Stop:
        // The number for JSON is dereferenced unchecked, so StopBitsOfIndex must know every index
        // that StopTextOf names.
        if (const auto t = StopTextOf(word & 0xFF))
            return Known(name, Q(*t), *profile::StopBitsOfIndex(word & 0xFF), Q(*t));
        return Unknown(name, word, QStringLiteral("index %1 names no stop bits").arg(word & 0xFF));
    case Kind::Parity:
        if (const auto t = ParityTextOf(word & 0xFF)) return Known(name, Q(*t), Q(*t), Q(*t));
        return Unknown(name, word, QStringLiteral("index %1 names no parity").arg(word & 0xFF));
    }
    // Reached only by a Kind outside the enum, as every enumerator returns above.
    return Missing(name, QStringLiteral("unknown field"));
}

Value Missing(std::string_view name, const QString& reason) {
    return Value{Q(name), QStringLiteral("-"), QJsonValue(), reason, {}};
}

// The JSON value is a string even when the text is all digits; Number gives a JSON number instead.
Value Plain(const QString& name, const QString& text) {
    return Value{name, text, text, {}, text};
}

Value Number(const QString& name, int n) {
    return Value{name, QString::number(n), n, {}, QString::number(n)};
}

namespace {

struct Settable {
    std::string_view name;
    std::uint16_t reg;
    Kind kind;
    const char* help; // what the value must be
};
// Names not listed here, such as the temperatures and the id, cannot be set. Numbered registers
// must follow the field order in Table, or set and read would address different channels.
constexpr Settable SetTable[] = {
    {"offset1", Reg::Offset + 0, Kind::Offset, "an offset in tenths from -12.8 to 12.7"},
    {"offset2", Reg::Offset + 1, Kind::Offset, "an offset in tenths from -12.8 to 12.7"},
    {"offset3", Reg::Offset + 2, Kind::Offset, "an offset in tenths from -12.8 to 12.7"},
    {"offset4", Reg::Offset + 3, Kind::Offset, "an offset in tenths from -12.8 to 12.7"},
    {"type1", Reg::SensorType + 0, Kind::Type, "PT100, PT1000, K, J, R, S, T, E, B or N"},
    {"type2", Reg::SensorType + 1, Kind::Type, "PT100, PT1000, K, J, R, S, T, E, B or N"},
    {"type3", Reg::SensorType + 2, Kind::Type, "PT100, PT1000, K, J, R, S, T, E, B or N"},
    {"type4", Reg::SensorType + 3, Kind::Type, "PT100, PT1000, K, J, R, S, T, E, B or N"},
    {"address", Reg::StationAddress, Kind::Unsigned, "a station address from 1 to 255"},
    {"baud", Reg::BaudIndex, Kind::Baud, nullptr}, // one of the rates a PC port runs at
    {"stop", Reg::StopBitsIndex, Kind::Stop, "1, 1.5 or 2"},
    {"parity", Reg::ParityIndex, Kind::Parity, "none, odd or even"},
};

// Returns the register word, or nullopt when the text does not parse or is out of range. A
// negative offset wraps into the unsigned word: -1.5 is -15 tenths, sent as 0xFFF1, which Decode
// turns back to -15.
std::optional<std::uint16_t> Encode(Kind kind, std::string_view text) {
    switch (kind) {
    case Kind::Offset:
        if (const auto t = ParseOffsetTenths(text)) return static_cast<std::uint16_t>(*t);
        break;
    case Kind::Type:
        if (const auto c = SensorCodeByName(text)) return *c;
        break;
    case Kind::Unsigned:
        // Unsigned means a station address here, because address is the one SetTable row of that
        // kind. Another unsigned setting would inherit these limits. The range is checked before
        // the cast can cut the number down.
        if (const auto a = WholeNumber(text); a && *a >= MinStation && *a <= MaxStation)
            return static_cast<std::uint16_t>(*a);
        break;
    case Kind::Baud:
        if (const auto i = BaudIndexByText(text)) return static_cast<std::uint16_t>(*i);
        break;
    case Kind::Stop:
        if (const auto i = StopIndexByText(text)) return static_cast<std::uint16_t>(*i);
        break;
    case Kind::Parity:
        if (const auto i = ParityIndexByText(text)) return static_cast<std::uint16_t>(*i);
        break;
    default:
        break;
    }
    return std::nullopt;
}

} // namespace

std::vector<Assignment> ParseAssignments(const QStringList& items, QString& error) {
    std::vector<Assignment> out;
    QStringList seen;
    for (const QString& item : items) {
        // The first '=' splits the item, so any later one belongs to the value.
        const qsizetype eq = item.indexOf('=');
        const QString name = eq < 0 ? item : item.left(eq);
        const Settable* row = nullptr;
        for (const Settable& s : SetTable)
            if (Q(s.name) == name) row = &s;
        // The name is judged before the missing '=', so an item with an unknown name gets the list
        // of settings rather than a request for a value.
        if (!row) {
            error =
                QStringLiteral("'%1': set takes offset1..4, type1..4, address, baud, stop, parity").arg(item);
            return {};
        }
        if (eq < 0) {
            error = QStringLiteral("'%1' wants a value: %1=VALUE").arg(name);
            return {};
        }
        // A repeat is refused even with the same value, so each setting is written at most once
        // per command.
        if (seen.contains(name)) {
            error = QStringLiteral("%1 is given twice").arg(name);
            return {};
        }
        seen << name;
        const QString text = item.mid(eq + 1);
        const auto word = Encode(row->kind, text.toStdString());
        if (!word) {
            const QString help = row->help
                                     ? QString::fromLatin1(row->help)
                                     : QStringLiteral("one of ") + QString::fromStdString(RateListText(true));
            // The three-argument arg fills all places in one pass, so a "%1" typed by the user
            // inside the value is not replaced in turn.
            error = QStringLiteral("%1=%2 refused: %1 wants %3").arg(name, text, help);
            return {};
        }
        out.push_back(
            {profile::Write{row->reg, {*word}, std::string(row->name)}, Decode(row->kind, row->name, *word)});
    }
    // No items give an empty list with error untouched, so an empty result alone does not mean a
    // refusal.
    return out;
}

} // namespace tk86::cli
