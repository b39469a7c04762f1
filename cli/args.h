// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// tk86-cli's command line: global options, one command and its items, checked before anything is
// opened or sent. Pure: the caller prints the result.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace tk86::cli {

enum class Format { Text, Json, Csv };

enum class Command { Help, Version, Read, Set, Restart, Scan, Watch, ProfileSave, ProfileApply };

struct Invocation {
    Command command = Command::Help;
    // The PC's line and the station.
    QString port; // empty: the first port of the port map
    int baud = 9600;
    int stopBits = 1;
    char parity = 'N';               // libmodbus's letters: N, O, E
    int address = 1;                 // the first of stations; 0 only with --broadcast
    std::vector<int> stations = {1}; // --address: one station or a list, in its order; {0} for --broadcast
    bool broadcast = false;
    std::optional<int> timeoutMs; // unset: 500 ms, or scan's own per rate
    int retries = 0;
    Format format = Format::Text;
    // Command items and options.
    QStringList items; // read: the groups; set: NAME=VALUE
    QString file;      // profile save/apply
    bool dryRun = false;
    bool withAddress = false;
    std::optional<std::uint16_t> restartCode;
    QStringList scanPorts; // empty: every port of the port map
    std::vector<int> scanRates;
    std::vector<int> scanAddresses; // --addresses; default 1 to 247, the addresses Modbus gives stations
    double everySeconds = 1.0;
    int count = 0; // watch: 0 runs until interrupted

    // Several stations: each command's output tells them apart (one station keeps the plain output).
    bool Several() const { return stations.size() > 1; }
};

struct ParseResult {
    std::optional<Invocation> invocation;
    QString error; // a usage error, one line, when invocation is empty
};

// args excludes the program name.
ParseResult ParseArguments(const QStringList& args);

// The module's rates a PC port is set to: its baud list without 43000.
std::vector<int> ModuleRates();

} // namespace tk86::cli
