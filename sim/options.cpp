// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/options.h"

#include "device/linecodes.h"
#include "device/restartcode.h"

#include <charconv>
#include <functional>
#include <optional>
#include <string_view>

namespace tk86::sim {
namespace {

std::optional<int> WholeNumber(std::string_view text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// Each option's handler stores its value or returns an error text.
using Handler = std::function<std::string(const std::string& value, Options& o)>;

struct OptionRule {
    std::string_view name;
    bool takesValue;
    Handler apply;
};

std::string SetAddress(const std::string& v, Options& o) {
    const auto n = WholeNumber(v);
    if (!n || *n < 1 || *n > 255) return "--address wants a station address from 1 to 255, not '" + v + "'";
    o.address = static_cast<std::uint8_t>(*n);
    return {};
}

std::string SetBaud(const std::string& v, Options& o) {
    const auto index = BaudIndexOf(std::string_view(v));
    if (!index) return "--baud wants one of " + RateListText(false) + ", not '" + v + "'";
    o.line.baudIndex = *index;
    return {};
}

std::string SetStop(const std::string& v, Options& o) {
    if (v == "1")
        o.line.stopIndex = 0;
    else if (v == "2")
        o.line.stopIndex = 2;
    else
        return "--stop wants 1 or 2, not '" + v + "'";
    return {};
}

std::string SetLink(const std::string& v, Options& o) {
    if (v.empty()) return "--link wants a path";
    o.link = v;
    return {};
}

std::string SetBroken(const std::string& v, Options& o) {
    const auto n = WholeNumber(v);
    if (!n || *n < 1 || *n > 4) return "--broken wants a channel from 1 to 4, not '" + v + "'";
    o.broken[static_cast<std::size_t>(*n - 1)] = true;
    return {};
}

std::string SetFault(const std::string& v, Options& o) {
    const auto f = FaultByName(v);
    if (!f) {
        std::string names;
        for (const FaultInfo& info : FaultTable)
            names += (names.empty() ? "" : " ") + std::string(info.name);
        return "--fault wants one of " + names + ", not '" + v + "'";
    }
    o.faults.Add(*f);
    return {};
}

std::string SetRestartCode(const std::string& v, Options& o) {
    const auto code = ParseRestartCode(v);
    if (!code) return "--restart-code wants four hex digits, not '" + v + "'";
    o.restartCode = *code;
    return {};
}

std::string SetExceptionCode(const std::string& v, Options& o) {
    unsigned code = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), code, 16);
    if (v.size() != 2 || ec != std::errc() || end != v.data() + v.size())
        return "--exception-code wants two hex digits, not '" + v + "'";
    o.exceptionCode = static_cast<std::uint8_t>(code);
    o.faults.Add(Fault::Exception);
    return {};
}

const OptionRule Rules[] = {
    {"--address", true, SetAddress},
    {"--baud", true, SetBaud},
    {"--stop", true, SetStop},
    {"--link", true, SetLink},
    {"--broken", true, SetBroken},
    {"--fault", true, SetFault},
    {"--restart-code", true, SetRestartCode},
    {"--exception-code", true, SetExceptionCode},
    {"--verbose", false,
     [](const std::string&, Options& o) {
         o.verbose = true;
         return std::string();
     }},
};

} // namespace

ParseResult ParseOptions(const std::vector<std::string>& args) {
    ParseResult r;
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
    return r;
}

std::string UsageText() {
    std::string t =
        "Usage: tk86-sim [OPTION]...\n"
        "A simulated TK86 four-channel temperature module: a Modbus-RTU slave on a pseudo-terminal.\n"
        "Prints the terminal's device path as the first line, then serves until SIGINT or SIGTERM.\n"
        "\n"
        "  --address N    station address, 1 to 255 (default 1)\n"
        "  --baud RATE    line rate in bit/s (default 9600), one of\n"
        "                 " +
        RateListText(false) +
        "\n"
        "  --stop 1|2     stop bits (default 1)\n"
        "  --link PATH    also make the symlink PATH to the device; removed on exit. An existing\n"
        "                 PATH is never replaced.\n"
        "  --broken CH    channel CH (1 to 4) reads -2048, a sensor fault; may be repeated\n"
        "  --restart-code HEX\n"
        "                 the code (four hex digits) that restarts the module when written to its\n"
        "                 restart register (default A55A), as the tool's RestartCode setting\n"
        "  --fault MODE   misbehave on purpose; may be repeated. MODE is one of:\n";
    for (const FaultInfo& info : FaultTable) {
        std::string name(info.name);
        name.resize(12, ' ');
        t += "                   " + name + std::string(info.help) + "\n";
    }
    t += "  --exception-code HH\n"
         "                 the exception fault answers with code HH (any, 00 to FF); implies\n"
         "                 --fault exception\n"
         "  --verbose      log every frame heard and sent on standard error\n"
         "  --help         show this text\n"
         "\n"
         "The module answers only while the rate and stop bits set on the terminal's device end equal\n"
         "its own. A pseudo-terminal keeps no parity, so parity cannot be checked: the parity register\n"
         "is stored and reported, and counted in the reply timing, but any parity setting is heard.\n"
         "Exit status: 0 after a signal, 1 when the terminal cannot be made, 2 for a bad command line\n"
         "or a --link path that already exists.\n";
    return t;
}

} // namespace tk86::sim
