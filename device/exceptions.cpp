// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/exceptions.h"

#include <cctype>

namespace tk86 {

std::optional<ExceptionRow> FindException(std::uint8_t code) {
    for (const ExceptionRow& row : Exceptions)
        if (row.code == code) return row;
    return std::nullopt;
}

std::string ExceptionName(std::uint8_t code) {
    const auto row = FindException(code);
    return row ? std::string(row->chinese) : std::string();
}

std::string ExceptionCodeText(std::uint8_t code) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    return {Digits[code >> 4], Digits[code & 0x0F]};
}

std::string ExceptionEnglishText(std::uint8_t code) {
    std::string text = "exception " + ExceptionCodeText(code);
    if (const auto row = FindException(code)) {
        std::string name(row->english);
        // Inside a line of its own words, the name goes in lower case as those words do.
        name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
        text += ": " + name;
    }
    return text;
}

} // namespace tk86
