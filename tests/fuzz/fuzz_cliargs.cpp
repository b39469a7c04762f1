// SPDX-License-Identifier: GPL-3.0-or-later
// tk86-cli's command line as any arguments, and the values of `set`:
// - an accepted line holds only values in their ranges (a module rate, stop bits 1 or 2, a known
//   parity, stations each once, a timeout of 1 to 60000 ms, 0 to 10 retries, scan's stations),
//   broadcasts go to address 0 and nothing else does, and a scan given --port keeps to it;
// - an offset of `set` is taken exactly when the text is a decimal number with at most one
//   significant decimal digit from -12.8 to 12.7, worked out here with text and double arithmetic,
//   and gives its tenths; a station address taken is its whole number.
// Input: the arguments, separated by NUL bytes.
#include "cli/args.h"
#include "cli/fields.h"

#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// The offset's tenths, found another way; nothing when the text is no offset the module takes.
std::optional<int> ExpectedTenths(const QString& text) {
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("[+-]?([0-9]+)(?:\\.([0-9]+))?")));
    const auto m = form.match(text);
    if (!m.hasMatch()) return std::nullopt;
    if (m.captured(2).size() > 1 && m.captured(2).mid(1).contains(QRegularExpression("[1-9]")))
        return std::nullopt;
    const double v = QStringView(text).toDouble();
    if (!std::isfinite(v) || v < -12.85 || v > 12.75) return std::nullopt;
    const long t = std::lround(v * 10);
    if (t < -128 || t > 127) return std::nullopt;
    return static_cast<int>(t);
}

void CheckSet(const QStringList& items) {
    QString error;
    const auto list = tk86::cli::ParseAssignments(items, error);
    Check(list.empty() != error.isEmpty() || items.isEmpty());
    for (const QString& item : items) {
        const QString name = item.section('=', 0, 0), value = item.mid(item.indexOf('=') + 1);
        static const QRegularExpression offsetName(
            QRegularExpression::anchoredPattern(QStringLiteral("offset[1-4]")));
        const bool offset = offsetName.match(name).hasMatch();
        if (!offset || item.count('=') < 1) continue;
        // The same item alone: taken exactly when the oracle takes it.
        QString e;
        const auto one = tk86::cli::ParseAssignments({item}, e);
        const auto want = ExpectedTenths(value);
        Check(one.empty() != want.has_value());
        if (want) Check(static_cast<std::int16_t>(one.front().write.values.at(0)) == *want);
    }
    for (const auto& a : list) {
        if (a.write.what != "address") continue;
        QString value;
        for (const QString& item : items)
            if (item.startsWith(QLatin1String("address="))) value = item.mid(8);
        bool ok = false;
        const int n = value.toInt(&ok);
        Check(ok && n >= 0 && n <= 255 && a.write.values.at(0) == n);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tk86::cli;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QStringList args;
    for (const QByteArray& a : bytes.split('\0'))
        args << QString::fromUtf8(a);
    if (args.size() > 40) return 0;
    const ParseResult r = ParseArguments(args);
    Check(r.invocation.has_value() == r.error.isEmpty());
    if (!r.invocation) return 0;
    const Invocation& i = *r.invocation;
    // Help and the version are printed before any other option is read.
    if (i.command == Command::Help || i.command == Command::Version) return 0;
    bool rate = false;
    for (int m : ModuleRates())
        rate = rate || m == i.baud;
    Check(rate);
    Check(i.stopBits == 1 || i.stopBits == 2);
    Check(i.parity == 'N' || i.parity == 'O' || i.parity == 'E');
    Check(i.broadcast == (i.address == 0));
    Check(i.address >= 0 && i.address <= 255);
    Check(!i.timeoutMs || (*i.timeoutMs >= 1 && *i.timeoutMs <= 60000));
    Check(i.retries >= 0 && i.retries <= 10);
    // Stations as the one list reads them: each of 1 to 255 once (0 alone, for a broadcast).
    for (const std::vector<int>* list : {&i.stations, &i.scanAddresses}) {
        if (list == &i.stations && i.broadcast) {
            Check(*list == std::vector<int>{0});
            continue;
        }
        Check(!list->empty());
        std::set<int> seen;
        for (int s : *list)
            Check(s >= 1 && s <= 255 && seen.insert(s).second);
    }
    Check(i.address == i.stations.front());
    Check(i.stations.size() == 1 || i.command != Command::ProfileSave);
    Check(i.everySeconds >= 0.1 && i.everySeconds <= 86400);
    Check(i.count >= 0);
    for (int s : i.scanRates) {
        bool known = false;
        for (int m : ModuleRates())
            known = known || m == s;
        Check(known);
    }
    if (i.command == Command::Scan && !i.port.isEmpty()) Check(i.scanPorts == QStringList{i.port});
    if (i.command == Command::Set) CheckSet(i.items);
    return 0;
}
