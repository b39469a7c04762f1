// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Modbus exception codes a module may answer with, named once: the Chinese name the window shows
// (a source text of the catalogue, under the context "Device") and its English, which tk86-cli prints
// and which the catalogue's translation must equal.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "device/texts.h"

namespace tk86 {

struct ExceptionRow {
    std::uint8_t code;
    std::string_view chinese;
    std::string_view english;
};

// The standard codes 01 to 0B. Modbus defines no code 09; it and every code outside the table are
// named by their code alone.
inline constexpr std::array<ExceptionRow, 10> Exceptions = {{
    {0x01, TK86_TRANSLATE_NOOP("Device", "非法功能"), "Illegal function"},
    {0x02, TK86_TRANSLATE_NOOP("Device", "非法数据地址"), "Illegal data address"},
    {0x03, TK86_TRANSLATE_NOOP("Device", "非法数据值"), "Illegal data value"},
    {0x04, TK86_TRANSLATE_NOOP("Device", "从站设备故障"), "Server device failure"},
    {0x05, TK86_TRANSLATE_NOOP("Device", "确认"), "Acknowledge"},
    {0x06, TK86_TRANSLATE_NOOP("Device", "从站设备忙"), "Server device busy"},
    {0x07, TK86_TRANSLATE_NOOP("Device", "否定确认"), "Negative acknowledge"},
    {0x08, TK86_TRANSLATE_NOOP("Device", "存储奇偶性差错"), "Memory parity error"},
    {0x0A, TK86_TRANSLATE_NOOP("Device", "网关路径不可用"), "Gateway path unavailable"},
    {0x0B, TK86_TRANSLATE_NOOP("Device", "网关目标设备无响应"), "Gateway target device failed to respond"},
}};

// The row of a code, nothing for a code outside the table.
std::optional<ExceptionRow> FindException(std::uint8_t code);

// The Chinese name (a source text of the catalogue); empty for a code outside the table.
std::string ExceptionName(std::uint8_t code);

// The code as two upper-case hex digits: "02", "55".
std::string ExceptionCodeText(std::uint8_t code);

// "exception 02: illegal data address"; "exception 55" for a code outside the table.
std::string ExceptionEnglishText(std::uint8_t code);

} // namespace tk86
