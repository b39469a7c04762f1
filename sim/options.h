// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// tk86-sim's command line.
#include "device/registers.h"
#include "sim/faults.h"
#include "sim/line.h"
#include "sim/transport.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tk86::sim {

// A channel broken on one station of a line only: --broken S:CH.
struct StationChannel {
    std::uint8_t station;
    int channel; // 1 to 4
};

struct Options {
    std::uint8_t address = 1;                 // the first station of the line
    std::vector<std::uint8_t> stations = {1}; // one module per station, in this order
    LineSettings line;                        // 9600 bit/s, one stop bit, no parity
    std::string link;                         // symlink to the device end, made when not empty
    std::array<bool, 4> broken{};             // on every module
    std::vector<StationChannel> brokenAt;     // on one module each
    FaultSet faults;
    bool verbose = false;
    std::uint16_t restartCode = RestartCode;
    std::uint8_t exceptionCode = 0x02; // what the exception fault answers with
    // The pseudo-terminal, or a TCP port with the address to listen on.
    Transport transport = Transport::Terminal;
    ListenAddress listen;
};

struct ParseResult {
    enum class Outcome { Run, Help, Error };
    Outcome outcome = Outcome::Run;
    Options options;
    std::string error; // for Outcome::Error: what was wrong, one line
};

// args excludes the program name. Accepts "--name value" and "--name=value".
ParseResult ParseOptions(const std::vector<std::string>& args);

std::string UsageText();

// Exit status for a bad command line.
inline constexpr int BadUsageExit = 2;

} // namespace tk86::sim
