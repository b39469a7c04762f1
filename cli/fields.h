// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What tk86-cli reads and writes, as tables: the read groups with their registers, the settable names,
// and every value both as the window shows it ("CH1 25.3", "CH2 错误", "type3 K", "baud 9600") and as
// data (a JSON number, a name, or null with a reason).
#include "profile/writes.h"

#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tk86::cli {

enum class Kind { Temperature, Internal, Unsigned, Offset, Type, Baud, Stop, Parity };

// One read request and the fields of its reply, in register order.
struct Block {
    std::string_view name; // also the read group it forms alone
    std::uint16_t reg;
    int count;
    Kind kind;
    std::array<std::string_view, 4> fields;
};

std::span<const Block> Blocks();
const Block* FindBlock(std::string_view name);

// The blocks of the read groups asked for, in the order of the table, each once ("all" and none
// given: every block; "line": baud, stop and parity). Empty with error set for an unknown group.
std::vector<const Block*> BlocksOf(const QStringList& groups, QString& error);

// One field's value.
struct Value {
    QString name;
    QString text;    // as the window shows it; "-" when there is none
    QJsonValue json; // number, name, or null
    QString reason;  // why json is null (a fault, a code that names nothing, no reply)
    QString csv;     // the cell: json as text, empty for null
};

Value Decode(Kind kind, std::string_view name, std::uint16_t word);
// A field its request did not bring back.
Value Missing(std::string_view name, const QString& reason);
// A plain text field (a port, a time) for rows.
Value Plain(const QString& name, const QString& text);
Value Number(const QString& name, int n);

// One NAME=VALUE of `set`: the write it makes and the value as it is then shown.
struct Assignment {
    profile::Write write;
    Value shown;
};
// Every item checked before anything is sent; empty with error set for the first refused one.
std::vector<Assignment> ParseAssignments(const QStringList& items, QString& error);

} // namespace tk86::cli
