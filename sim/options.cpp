// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/options.h"

#include "device/linecodes.h"
#include "device/restartcode.h"
#include "device/stationlist.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <optional>
#include <string_view>

namespace tk86::sim {
namespace {

// Turns command-line arguments into one Options value. ParseOptions walks the arguments in order,
// looks each name up in the Rules table and hands the value to that rule's handler, which writes
// into the shared Options or returns an error text. An empty text means success, and the first
// error ends the parse. Checks that span several options, such as a link with a TCP transport,
// wait until the whole line is read, so the order of those options does not matter. UsageText
// takes its rate and fault lists from the same sources as the error messages.
std::optional<int> WholeNumber(std::string_view text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Requiring ptr at the end refuses trailing text: "12x" parses as 12 but stops at the x. A
    // number too large for int sets ec. A minus sign is accepted, so callers must check the range
    // themselves.
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// Each option's handler stores its value or returns an error text.
using Handler = std::function<std::string(const std::string& value, Options& o)>;

// The name includes its dashes, as it is compared with the argument's text before any '='. When
// takesValue is false the handler is passed an empty string.
struct OptionRule {
    std::string_view name;
    bool takesValue;
    Handler apply;
};

// A repeated --address replaces the earlier list instead of adding to it.
std::string SetAddress(const std::string& v, Options& o) {
    const StationList list = ParseStationList(v);
    if (!list.ok())
        return "--address wants a station address from 1 to 255 or a list of them (1,2,5-8), not '" + v +
               "': " + StationListFaultText(list);
    o.stations.assign(list.stations.begin(), list.stations.end());
    // Keeps address equal to the first station of the list; front() needs a list that passed ok()
    // to hold at least one.
    o.address = o.stations.front();
    return {};
}

// The text must match a rate in the table. What is stored is the rate's index, which BaudRateOf
// turns back into bit/s when the terminal is opened.
std::string SetBaud(const std::string& v, Options& o) {
    const auto index = BaudIndexOf(std::string_view(v));
    if (!index) return "--baud wants one of " + RateListText(false) + ", not '" + v + "'";
    o.line.baudIndex = *index;
    return {};
}

// stopIndex is not the number of stop bits: "1" is stored as 0 and "2" as 2. The terminal code
// treats a nonzero index as two stop bits.
std::string SetStop(const std::string& v, Options& o) {
    if (v == "1")
        o.line.stopIndex = 0;
    else if (v == "2")
        o.line.stopIndex = 2;
    else
        return "--stop wants 1 or 2, not '" + v + "'";
    return {};
}

// An empty path is refused, as with "--link=", because an empty link in Options means that no
// symlink is wanted.
std::string SetLink(const std::string& v, Options& o) {
    if (v.empty()) return "--link wants a path";
    o.link = v;
    return {};
}

// "CH" on every module, "S:CH" on station S's alone.
std::string SetBroken(const std::string& v, Options& o) {
    // Only the first colon splits the value: "2:3" is station 2, channel 3, while "1:2:3" leaves
    // "2:3" as the channel, which WholeNumber refuses.
    const std::size_t colon = v.find(':');
    // Without a colon the station becomes 0, the mark for every module. That is why a typed "0:3"
    // is refused below.
    const auto station = colon == std::string::npos ? std::optional<int>(0) : WholeNumber(v.substr(0, colon));
    const auto n = WholeNumber(colon == std::string::npos ? v : v.substr(colon + 1));
    // Both optionals are tested before they are read. The limits also keep the later conversions
    // in range: a station fits in a byte, and a channel gives an array index from 0 to 3.
    if (!station || *station < 0 || *station > 255 || (colon != std::string::npos && *station == 0) || !n ||
        *n < 1 || *n > 4)
        return "--broken wants a channel from 1 to 4, or STATION:CHANNEL, not '" + v + "'";
    // Channels count from 1 and the array from 0, so "--broken 3" sets broken[2]. Whether a named
    // station exists is checked at the end of ParseOptions.
    if (*station == 0)
        o.broken[static_cast<std::size_t>(*n - 1)] = true;
    else
        o.brokenAt.push_back({static_cast<std::uint8_t>(*station), *n});
    return {};
}

// Each use adds to the set, so repeated --fault options combine.
std::string SetFault(const std::string& v, Options& o) {
    const auto f = FaultByName(v);
    if (!f) {
        // The names come from FaultTable, so a fault added there shows up in this message without
        // a change here.
        std::string names;
        for (const FaultInfo& info : FaultTable)
            names += (names.empty() ? "" : " ") + std::string(info.name);
        return "--fault wants one of " + names + ", not '" + v + "'";
    }
    o.faults.Add(*f);
    return {};
}

// ParseRestartCode decides what counts as a valid code; a refused value leaves restartCode as it
// was.
std::string SetRestartCode(const std::string& v, Options& o) {
    const auto code = ParseRestartCode(v);
    if (!code) return "--restart-code wants four hex digits, not '" + v + "'";
    o.restartCode = *code;
    return {};
}

// Giving a code also switches the exception fault on, so --fault exception is not needed beside
// it.
std::string SetExceptionCode(const std::string& v, Options& o) {
    unsigned code = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), code, 16);
    // Exactly two characters, both used up by the base 16 parse, keep the result within a byte:
    // "0B" gives 11, while "B" and "0x0B" are refused for their length.
    if (v.size() != 2 || ec != std::errc() || end != v.data() + v.size())
        return "--exception-code wants two hex digits, not '" + v + "'";
    o.exceptionCode = static_cast<std::uint8_t>(code);
    o.faults.Add(Fault::Exception);
    return {};
}

// --tcp and --mbtcp: the module behind a gateway on a TCP port instead of on a terminal.
std::string SetTransport(const std::string& name, Transport transport, const std::string& v, Options& o) {
    // Terminal is the default and doubles as "not chosen yet", so a second --tcp or --mbtcp fails,
    // even when it repeats the first.
    if (o.transport != Transport::Terminal) return "--tcp and --mbtcp are given once, one of them";
    const auto address = ParseListenAddress(v);
    if (!address) return name + " wants HOST:PORT (the port 0 to 65535, 0 for any free one), not '" + v + "'";
    o.transport = transport;
    o.listen = *address;
    return {};
}

// What the chosen transport cannot have, told once the whole line is read.
std::string CheckTransport(const Options& o) {
    // A terminal can have a link and is not checked against the fault list, so the checks below
    // concern the TCP transports only.
    if (o.transport == Transport::Terminal) return {};
    const std::string name = o.transport == Transport::ModbusTcp ? "--mbtcp" : "--tcp";
    if (!o.link.empty()) return "--link points at a terminal, and " + name + " serves none";
    // With several unsuitable faults, the one reported is the first in table order, not the first
    // typed.
    for (const FaultInfo& info : FaultTable)
        if (o.faults.Has(info.fault) && !FaultApplies(info.fault, o.transport))
            return "--fault " + std::string(info.name) + " has no meaning with " + name;
    return {};
}

// --help and -h have no entry, since ParseOptions handles them before the lookup. The two lambdas
// for TCP tell SetTransport which option was used, for the stored transport and the error text.
const OptionRule Rules[] = {
    {"--address", true, SetAddress},
    {"--baud", true, SetBaud},
    {"--stop", true, SetStop},
    {"--link", true, SetLink},
    {"--broken", true, SetBroken},
    {"--fault", true, SetFault},
    {"--restart-code", true, SetRestartCode},
    {"--exception-code", true, SetExceptionCode},
    {"--tcp", true,
     [](const std::string& v, Options& o) { return SetTransport("--tcp", Transport::RtuOverTcp, v, o); }},
    {"--mbtcp", true,
     [](const std::string& v, Options& o) { return SetTransport("--mbtcp", Transport::ModbusTcp, v, o); }},
    {"--verbose", false,
     [](const std::string&, Options& o) {
         o.verbose = true;
         return std::string();
     }},
};

} // namespace

// Whichever comes first, an error or a help request, decides the outcome; later arguments are not
// looked at.
ParseResult ParseOptions(const std::vector<std::string>& args) {
    ParseResult r;
    // Returns a copy of r that still holds the options read so far, so a caller must look at
    // outcome before using them.
    auto fail = [&r](std::string text) {
        r.outcome = ParseResult::Outcome::Error;
        r.error = std::move(text);
        return r;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            r.outcome = ParseResult::Outcome::Help;
            return r;
        }
        // Only the first '=' splits: "--link=/tmp/a=b" gives the value "/tmp/a=b". With no '=',
        // substr takes the whole argument as the name.
        const std::size_t eq = arg.find('=');
        const std::string name = arg.substr(0, eq);
        const OptionRule* rule = nullptr;
        for (const OptionRule& s : Rules)
            if (s.name == name) rule = &s;
        if (!rule) return fail("unknown option '" + arg + "'");
        std::string value;
        if (rule->takesValue) {
            if (eq != std::string::npos)
                value = arg.substr(eq + 1);
            else if (i + 1 < args.size())
                value = args[++i];
            else
                return fail(name + " needs a value");
        } else if (eq != std::string::npos) {
            return fail(name + " takes no value");
        }
        if (std::string err = rule->apply(value, r.options); !err.empty()) return fail(err);
    }
    // Must follow the loop, as --link or --fault may come after --tcp on the line.
    if (std::string err = CheckTransport(r.options); !err.empty()) return fail(err);
    // Known only once every --address is read.
    for (const StationChannel& b : r.options.brokenAt)
        if (std::find(r.options.stations.begin(), r.options.stations.end(), b.station) ==
            r.options.stations.end())
            return fail("--broken " + std::to_string(b.station) + ":" + std::to_string(b.channel) +
                        ": station " + std::to_string(b.station) + " is not one of --address");
    return r;
}

std::string UsageText() {
    std::string t =
        "Usage: tk86-sim [OPTION]...\n"
        "A simulated TK86 four-channel temperature module: a Modbus-RTU slave on a pseudo-terminal.\n"
        "Prints the terminal's device path as the first line, then serves until SIGINT or SIGTERM.\n"
        "\n"
        "  --address N    station address, 1 to 255 (default 1). A list (1,2,7 or 1-8, or both:\n"
        "                 1,2,5-8) makes a line of modules on the one terminal, one per station,\n"
        "                 each with its own registers, ID and drifting temperatures\n"
        "  --baud RATE    line rate in bit/s (default 9600), one of\n"
        "                 " +
        RateListText(false) +
        "\n"
        "  --stop 1|2     stop bits (default 1)\n"
        "  --link PATH    also make the symlink PATH to the device; removed on exit. An existing\n"
        "                 PATH is never replaced.\n"
        "  --broken CH    channel CH (1 to 4) reads -2048, a sensor fault; may be repeated.\n"
        "                 S:CH breaks it on station S's module only\n"
        "  --restart-code HEX\n"
        "                 the code (four hex digits) that restarts the module when written to its\n"
        "                 restart register (default A55A), as the tool's RestartCode setting\n"
        "  --fault MODE   misbehave on purpose; may be repeated. MODE is one of:\n";
    for (const FaultInfo& info : FaultTable) {
        std::string name(info.name);
        // Pads the name so that the help texts line up: "exception" gets three spaces. A name
        // longer than 12 characters would be cut.
        name.resize(12, ' ');
        t += "                   " + name + std::string(info.help) + "\n";
    }
    t += "  --exception-code HH\n"
         "                 the exception fault answers with code HH (any, 00 to FF); implies\n"
         "                 --fault exception\n"
         "  --tcp HOST:PORT\n"
         "                 serve behind a transparent gateway instead of on a terminal: the RTU\n"
         "                 frames over a TCP connection (RTU over TCP)\n"
         "  --mbtcp HOST:PORT\n"
         "                 serve behind a Modbus TCP gateway instead: the MBAP header, the unit id\n"
         "                 as the station address\n"
         "  --verbose      log every frame heard and sent on standard error\n"
         "  --help         show this text\n"
         "\n"
         "The module answers only while the rate and stop bits set on the terminal's device end equal\n"
         "its own. A pseudo-terminal keeps no parity, so parity cannot be checked: the parity register\n"
         "is stored and reported, and counted in the reply timing, but any parity setting is heard.\n"
         "On a line of modules each answers only its own station. A broadcast (address 0) reaches\n"
         "every module: each applies a write, and the first of the list (the first that hears the\n"
         "line) alone answers it, reads as writes, as a single module does; the others keep quiet, so\n"
         "that no two replies collide (nor does a station two modules share after a restart). The\n"
         "other options apply to every module, and the faults to every reply.\n"
         "With --tcp or --mbtcp the first line is the address to connect to, with the port as bound\n"
         "(\"tcp://127.0.0.1:40123\"; PORT 0 takes a free one). One client is served at a time: a\n"
         "new one takes the place of the one before, whose connection is closed. There is no line\n"
         "to match: the module answers at any line settings of the client, as the gateway holds the\n"
         "line. Over RTU over TCP the reply leaves at the module's line rate, byte by byte, as the\n"
         "gateway passes it on. Over Modbus TCP the module answers the unit ids of its station\n"
         "address and 0 (one module: the first station of --address); the faults there are exception, mute "
         "and vanish (the gateway goes away\n"
         "after its first reply).\n"
         "Exit status: 0 after a signal, 1 when the terminal cannot be made or the port not listened\n"
         "on, 2 for a bad command line or a --link path that already exists.\n";
    return t;
}

} // namespace tk86::sim
