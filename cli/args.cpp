// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/args.h"

#include "profile/values.h"

#include <QCommandLineParser>
#include <cmath>

#include "device/linecodes.h"
#include "device/stationlist.h"
#include "device/stations.h"

namespace tk86::cli {
namespace {

using profile::WholeNumber;

std::optional<int> Whole(const QString& s) {
    return WholeNumber(s.toStdString());
}

struct Opt {
    const char* name;
    const char* valueName; // nullptr: a switch
};

// Every option in one table; which command may use which is checked after parsing.
constexpr Opt Options[] = {
    {"port", "DEV"},        {"baud", "RATE"},        {"stop", "1|2"},      {"parity", "none|odd|even"},
    {"address", "N"},       {"timeout", "MS"},       {"retries", "N"},     {"format", "text|json|csv"},
    {"broadcast", nullptr}, {"restart-code", "HEX"}, {"dry-run", nullptr}, {"with-address", nullptr},
    {"ports", "DEV,..."},   {"rates", "all|R,..."},  {"addresses", "A-B"}, {"every", "S"},
    {"count", "N"},         {"help", nullptr},       {"version", nullptr},
};

// Which command takes which option: any other is refused, so that an option that would change
// nothing (or, as --port given to scan, less than was asked) never passes unseen.
struct OwnOption {
    const char* name;
    std::initializer_list<Command> commands;
    const char* instead = nullptr; // what the refusal suggests
};
// An option missing from this table (port, stop, parity, timeout, retries, format) goes with every
// command. For baud and address the only command left out is scan, so their suggestions always
// name scan's own options: "scan --baud 9600" is refused with "(it takes --rates)". A new option
// that suits only some commands needs a row here as well as in Options.
const OwnOption CommandOptions[] = {
    {"baud",
     {Command::Read, Command::Set, Command::Restart, Command::Watch, Command::ProfileSave,
      Command::ProfileApply},
     "--rates"},
    {"address",
     {Command::Read, Command::Set, Command::Restart, Command::Watch, Command::ProfileSave,
      Command::ProfileApply},
     "--addresses"},
    {"broadcast", {Command::Set, Command::Restart}},
    {"restart-code", {Command::Restart}},
    {"dry-run", {Command::Set, Command::Restart, Command::ProfileApply}},
    {"with-address", {Command::ProfileSave}},
    {"ports", {Command::Scan}},
    {"rates", {Command::Scan}},
    {"addresses", {Command::Scan}},
    {"every", {Command::Watch}},
    {"count", {Command::Watch}},
};

// The invocation stays empty, which is how the caller tells a refusal from a result.
ParseResult Failed(const QString& text) {
    ParseResult r;
    r.error = text;
    return r;
}

// One bad part refuses the whole list, so a scan never silently covers fewer rates than were
// typed. Order and duplicates stay as given: "9600,4800,9600" yields three entries.
std::optional<std::vector<int>> RateList(const QString& text) {
    if (text == QLatin1String("all")) return ModuleRates();
    std::vector<int> rates;
    for (const QString& part : text.split(',')) {
        const auto rate = Whole(part);
        if (!rate || !profile::BaudIndexByRate(*rate)) return std::nullopt;
        rates.push_back(*rate);
    }
    return rates;
}

} // namespace

// Goes through the baud indexes in order and keeps those PcRunsBaudIndex accepts. Each of these
// must have a rate, because the result of RateOfBaudIndex is dereferenced unchecked.
std::vector<int> ModuleRates() {
    std::vector<int> rates;
    for (int i = 0; i < static_cast<int>(BaudIndexNames.size()); ++i)
        if (PcRunsBaudIndex(i)) rates.push_back(*RateOfBaudIndex(i));
    return rates;
}

// Works in stages, and the first failure returns: option syntax, help or version, the command with
// its positional arguments, which options the command takes, then the option values. Values are
// copied into inv as they pass, but r receives inv only at the end, so a refused line never yields
// a half-filled invocation.
ParseResult ParseArguments(const QStringList& args) {
    ParseResult r;
    QCommandLineParser p;
    for (const Opt& o : Options)
        p.addOption(o.valueName ? QCommandLineOption(QString::fromLatin1(o.name), QString(),
                                                     QString::fromLatin1(o.valueName))
                                : QCommandLineOption(QString::fromLatin1(o.name)));
    // The short forms are options of their own rather than second names of help and version, so
    // both spellings are tested below.
    p.addOption(QCommandLineOption(QStringLiteral("h")));
    p.addOption(QCommandLineOption(QStringLiteral("v")));
    // Makes -port mean --port; by default Qt would read it as the single letters p, o, r and t.
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // The parser skips the first entry as the program's name, and args comes without one, so a
    // name is put in front. parse() only reports an error, where process() would print it and
    // exit.
    if (!p.parse(QStringList{QStringLiteral("tk86-cli")} + args)) {
        return Failed(p.errorText());
    }
    Invocation inv;
    // Help comes before version and before any check of the command, so "--help" works alone or
    // beside a wrong command. An unknown option has already failed above, even with --help.
    if (p.isSet(QStringLiteral("help")) || p.isSet(QStringLiteral("h"))) {
        inv.command = Command::Help;
        r.invocation = inv;
        return r;
    }
    if (p.isSet(QStringLiteral("version")) || p.isSet(QStringLiteral("v"))) {
        inv.command = Command::Version;
        r.invocation = inv;
        return r;
    }
    QStringList pos = p.positionalArguments();
    if (pos.isEmpty()) {
        return Failed(QStringLiteral("no command given (read, set, restart, scan, watch, profile)"));
    }
    const QString cmd = pos.takeFirst();
    if (cmd == QLatin1String("read")) {
        inv.command = Command::Read;
    } else if (cmd == QLatin1String("set")) {
        inv.command = Command::Set;
        if (pos.isEmpty()) return Failed(QStringLiteral("set wants at least one NAME=VALUE"));
    } else if (cmd == QLatin1String("restart")) {
        inv.command = Command::Restart;
    } else if (cmd == QLatin1String("scan")) {
        inv.command = Command::Scan;
    } else if (cmd == QLatin1String("watch")) {
        inv.command = Command::Watch;
    } else if (cmd == QLatin1String("profile")) {
        // With "profile" alone, sub is empty and falls through to the refusal below.
        const QString sub = pos.isEmpty() ? QString() : pos.takeFirst();
        if (sub == QLatin1String("save"))
            inv.command = Command::ProfileSave;
        else if (sub == QLatin1String("apply"))
            inv.command = Command::ProfileApply;
        else
            return Failed(QStringLiteral("profile wants save FILE or apply FILE"));
        // Checked before takeFirst, which needs a non-empty list; a second file name is refused
        // too.
        if (pos.size() != 1) return Failed(QStringLiteral("profile %1 wants one FILE").arg(sub));
        inv.file = pos.takeFirst();
    } else {
        return Failed(QStringLiteral("unknown command '%1'").arg(cmd));
    }
    // The command word and a profile's file have been taken out by now, so anything left is an
    // item. Only read and set have items: "restart now" is refused, naming 'now'.
    if (!pos.isEmpty() && inv.command != Command::Read && inv.command != Command::Set)
        return Failed(QStringLiteral("%1 takes no argument '%2'").arg(cmd, pos.first()));
    inv.items = pos;

    // Runs before any value is looked at, so "scan --baud x" is told that --baud does not belong
    // there, not that x is no rate. The code below can then rely on a command-specific option
    // being set only with a command that takes it.
    for (const OwnOption& o : CommandOptions) {
        if (!p.isSet(QString::fromLatin1(o.name))) continue;
        bool ok = false;
        for (Command c : o.commands)
            ok = ok || c == inv.command;
        if (!ok)
            return Failed(QStringLiteral("--%1 does not go with %2%3")
                              .arg(o.name,
                                   inv.command == Command::ProfileSave    ? QStringLiteral("profile save")
                                   : inv.command == Command::ProfileApply ? QStringLiteral("profile apply")
                                                                          : cmd,
                                   o.instead ? QStringLiteral(" (it takes %1)").arg(o.instead) : QString()));
    }

    // When an option is given more than once, value() returns the last one; for an option not
    // given it returns an empty string.
    auto value = [&p](const char* name) { return p.value(QString::fromLatin1(name)); };
    auto isSet = [&p](const char* name) { return p.isSet(QString::fromLatin1(name)); };

    // An empty port stands for the default one, so an explicit --port "" must be refused or it
    // would pass for no option at all.
    inv.port = value("port");
    if (isSet("port") && inv.port.isEmpty()) return Failed(QStringLiteral("--port wants a device"));
    if (isSet("baud")) {
        const auto rate = Whole(value("baud"));
        if (!rate || !profile::BaudIndexByRate(*rate))
            return Failed(QStringLiteral("--baud wants one of the module's rates (%1), not '%2'")
                              .arg(QString::fromStdString(RateListText(true)), value("baud")));
        inv.baud = *rate;
    }
    if (isSet("stop")) {
        const QString s = value("stop");
        if (s != QLatin1String("1") && s != QLatin1String("2"))
            return Failed(QStringLiteral("--stop wants 1 or 2, not '%1'").arg(s));
        // The text is exactly "1" or "2" here, so toInt cannot fail.
        inv.stopBits = s.toInt();
    }
    if (isSet("parity")) {
        // Lower-cased for the comparison, so "Even" is accepted, while the refusal quotes the text
        // as typed.
        const QString s = value("parity").toLower();
        if (s == QLatin1String("none"))
            inv.parity = 'N';
        else if (s == QLatin1String("odd"))
            inv.parity = 'O';
        else if (s == QLatin1String("even"))
            inv.parity = 'E';
        else
            return Failed(QStringLiteral("--parity wants none, odd or even, not '%1'").arg(value("parity")));
    }
    // Set before --address is read, because the checks there depend on it.
    inv.broadcast = isSet("broadcast");
    if (isSet("address")) {
        const QString v = value("address");
        const auto lone = Whole(v);
        // Zero is settled apart from the station list. With --broadcast it passes and stores
        // nothing here; the broadcast line after this block puts in {0}.
        if (lone && *lone == 0) {
            if (!inv.broadcast)
                return Failed(
                    QStringLiteral("--address 0 broadcasts: give --broadcast (set and restart only)"));
        } else {
            const StationList list = ParseStationList(v.toStdString());
            if (!list.ok())
                return Failed(
                    QStringLiteral("--address wants a station address from %1 to %2 or a list of them "
                                   "(1,2,5-8), not '%3': %4")
                        .arg(MinStation)
                        .arg(MaxStation)
                        .arg(v, QString::fromStdString(StationListFaultText(list))));
            // "--broadcast --address 5" is contradictory and is refused here; otherwise the {0}
            // set below would silently replace station 5.
            if (inv.broadcast)
                return Failed(QStringLiteral("--broadcast goes to address 0, not --address %1").arg(v));
            // One profile is saved from one module.
            if (list.stations.size() > 1 && inv.command == Command::ProfileSave)
                return Failed(
                    QStringLiteral("profile save reads one module: give --address one station, not '%1'")
                        .arg(v));
            inv.stations = list.stations;
        }
    }
    // Replaces the default {1}, so --broadcast alone is enough and --address 0 need not be given
    // with it.
    if (inv.broadcast) inv.stations = {0};
    // Taken after the broadcast line so that address and stations agree: "--address 5,2" gives 5,
    // a broadcast gives 0. front() needs at least one station, which the default {1} provides when
    // neither option is given.
    inv.address = inv.stations.front();
    if (isSet("timeout")) {
        const auto t = Whole(value("timeout"));
        if (!t || *t < 1 || *t > 60000)
            return Failed(QStringLiteral("--timeout wants milliseconds from 1 to 60000, not '%1'")
                              .arg(value("timeout")));
        inv.timeoutMs = *t;
    }
    if (isSet("retries")) {
        const auto n = Whole(value("retries"));
        if (!n || *n < 0 || *n > 10)
            return Failed(QStringLiteral("--retries wants 0 to 10, not '%1'").arg(value("retries")));
        inv.retries = *n;
    }
    if (isSet("format")) {
        const QString f = value("format");
        if (f == QLatin1String("text"))
            inv.format = Format::Text;
        else if (f == QLatin1String("json"))
            inv.format = Format::Json;
        else if (f == QLatin1String("csv"))
            inv.format = Format::Csv;
        else
            return Failed(QStringLiteral("--format wants text, json or csv, not '%1'").arg(f));
    }
    // Stays unset without the option, so that any code, 0000 included, can be told from none
    // given.
    if (isSet("restart-code")) {
        const auto code = ParseRestartCode(value("restart-code").toStdString());
        if (!code)
            return Failed(
                QStringLiteral("--restart-code wants four hex digits, not '%1'").arg(value("restart-code")));
        inv.restartCode = *code;
    }
    inv.dryRun = isSet("dry-run");
    inv.withAddress = isSet("with-address");
    if (isSet("ports")) {
        // The table lets --ports through for scan only, which is why the message can name scan.
        if (isSet("port")) return Failed(QStringLiteral("scan takes --port or --ports, not both"));
        inv.scanPorts = value("ports").split(',');
        // split keeps empty parts, so "a,,b", a trailing comma and an empty value all leave an
        // empty string in the list and are refused.
        if (inv.scanPorts.contains(QString()))
            return Failed(QStringLiteral("--ports wants devices separated by commas"));
    }
    // A scan keeps to the port it is given.
    if (inv.command == Command::Scan && isSet("port")) inv.scanPorts = QStringList{inv.port};
    // The scan defaults are filled in whatever the command, and a given option then replaces the
    // whole list rather than adding to it.
    inv.scanRates = ModuleRates();
    if (isSet("rates")) {
        const auto rates = RateList(value("rates"));
        if (!rates)
            return Failed(
                QStringLiteral("--rates wants all or the module's rates separated by commas, not '%1'")
                    .arg(value("rates")));
        inv.scanRates = *rates;
    }
    // Without --addresses the scan ends at LastModbusStation; a list given by hand is held to the
    // limits ParseStationList applies instead.
    for (int a = MinStation; a <= LastModbusStation; ++a)
        inv.scanAddresses.push_back(a);
    if (isSet("addresses")) {
        const StationList list = ParseStationList(value("addresses").toStdString());
        if (!list.ok())
            return Failed(
                QStringLiteral("--addresses wants stations within %1-%2 (A-B, or a list such as 1,2,5-8), "
                               "not '%3': %4")
                    .arg(MinStation)
                    .arg(MaxStation)
                    .arg(value("addresses"), QString::fromStdString(StationListFaultText(list))));
        inv.scanAddresses = list.stations;
    }
    if (isSet("every")) {
        bool ok = false;
        const double s = value("every").toDouble(&ok);
        if (!ok || !std::isfinite(s) || s < 0.1 || s > 86400)
            return Failed(
                QStringLiteral("--every wants seconds from 0.1 to 86400, not '%1'").arg(value("every")));
        inv.everySeconds = s;
    }
    if (isSet("count")) {
        // Zero is refused because a count of 0 in the invocation means running until interrupted;
        // leaving the option out asks for that.
        const auto n = Whole(value("count"));
        if (!n || *n < 1)
            return Failed(QStringLiteral("--count wants 1 or more, not '%1'").arg(value("count")));
        inv.count = *n;
    }
    if (inv.broadcast && inv.address != 0) return Failed(QStringLiteral("--broadcast goes to address 0"));
    r.invocation = inv;
    return r;
}

} // namespace tk86::cli
