// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A configuration profile: one module's settings (the four sensor types and offsets, its line and,
// when asked, its station address) as a versioned JSON document that can be written to the next
// module. A document is checked whole before anything is sent; a refusal names the field.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

namespace tk86::profile {

inline constexpr char FormatName[] = "tk86-profile";
inline constexpr int FormatVersion = 1;

struct Settings {
    std::array<std::uint8_t, 4> types{};   // sensor codes
    std::array<std::int16_t, 4> offsets{}; // tenths of a degree
    int baudIndex = 5;
    int stopIndex = 0;
    int parityIndex = 0;
    std::optional<int> address; // only in a profile saved with the address

    bool operator==(const Settings&) const = default;
};

// The document, indented, ending with a line break.
QByteArray ToJson(const Settings& s);

struct LoadResult {
    std::optional<Settings> settings;
    QString field; // the field at fault ("channels[2].offset"), empty when the document is no JSON
    QString error; // one line: what is wrong
};
LoadResult FromJson(const QByteArray& document);

// The fields in which two modules' settings differ, by the names of the document ("line.baud").
// The address is compared only when wanted holds one.
QStringList Differences(const Settings& wanted, const Settings& got);

} // namespace tk86::profile
