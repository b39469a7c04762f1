// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/help.h"

#include "tk86_version.h"

namespace tk86::cli {

// Supplies the two fixed texts the program can print about itself, its usage and its version. Each
// function builds its string without reading any state, so they can be called at any time and in
// any order. The usage text is written by hand and is not derived from the option parser or from
// the tables in cli/fields.cpp. A change to a group, setting, range, default or exit status
// therefore has to be made here as well, or the help will disagree with the program.
QString HelpText() {
    // In a raw string every space and line break is printed as it stands, so the columns here are
    // the columns on the terminal. The text starts right after the opening parenthesis, which
    // avoids a blank first line, and ends with its own newline. A closing parenthesis directly
    // followed by a double quote would end the literal early, so the wording must avoid that pair.
    // The Chinese characters need the source to be read as UTF-8. help2man takes its sections and
    // options from this layout, so headings keep their colon and options their indent.
    return QStringLiteral(
        R"(Usage: tk86-cli [OPTION]... COMMAND [ARG]...
Read, configure and find TK86 four-channel temperature transmitter modules over a serial line
(Modbus-RTU), from a script or a terminal.

Commands:
  read [GROUP]...        read and print fields; GROUP is temps, internal, id, offsets, types,
                         address, line (baud, stop and parity), baud, stop, parity or all
                         (the default)
  set NAME=VALUE...      write settings, all checked before anything is sent:
                           offset1..offset4  tenths of a degree, -12.8 to 12.7
                           type1..type4      PT100, PT1000, K, J, R, S, T, E, B or N
                           address           1 to 255
                           baud              300 600 1200 2400 4800 9600 19200 38400 56000
                                             57600 115200
                           stop              1, 1.5 or 2
                           parity            none, odd or even
                         address, baud, stop and parity take effect when the module restarts
  restart                restart the module: writes the restart code (the window's
                         "RestartCode" setting, default A55A, or --restart-code)
  scan                   find every module that answers: one row per module with its port,
                         rate, address and ID
  watch                  read the four temperatures and the internal one (device_temp) every
                         --every seconds, one row each; a slot already past is skipped
  profile save FILE      save the module's settings (types, offsets, line; the address with
                         --with-address) as a JSON profile; FILE - is standard output
  profile apply FILE     check the profile, write it (types and offsets each with one write
                         of four registers), read it back and name every field that differs

Options:
  --port DEV             serial device (default: the first port found; COMn names port n of
                         the port list, as in the window)
  --baud RATE            the PC's rate in bit/s (default 9600)
  --stop 1|2             stop bits (default 1)
  --parity none|odd|even parity (default none)
  --address N            the module's station address, 1 to 255 (default 1; Modbus
                         reserves 248 to 255, but a module set to one is reached); read,
                         watch, set, restart and profile apply also take a list of
                         stations, 1,2,5-8 (each once, asked in the order given)
  --broadcast            send to every module (address 0); set and restart only, no reply
                         is awaited
  --timeout MS           how long to wait for each reply (default 500; scan: 50 plus the line
                         time of the request and its reply at the rate tried)
  --retries N            ask again after no reply or a bad one (never after an exception),
                         up to N times (default 0)
  --format text|json|csv output format (default text)
  --restart-code HEX     restart: the module's restart code, four hex digits
  --dry-run              set, restart, profile apply: print the request frames, send nothing
  --with-address         profile save: include the station address
  --ports DEV,...        scan: these devices (default: every port found)
  --rates all|R,...      scan: these rates (default all eleven the module offers)
  --addresses A-B        scan: these station addresses, within 1-255 (default 1-247), or a
                         list of them as --address takes it
  --every S              watch: seconds between reads (default 1)
  --count N              watch: stop after N rows (default: until interrupted)
  -h, --help             show this text
  -v, --version          show the version

Output:
  text prints values as the window shows them: "CH1 25.3", "CH2 错误" (a channel error),
  "type3 K", "baud 9600"; a field without a value shows "-". json prints one object, with
  numbers, names and null; the reason for each null is under "reasons". csv prints a header
  line and a line of values. watch and scan print one row (one JSON object, one CSV line) each;
  watch's CSV has the data logger's columns and time, and a column naming the row's faults.
  With a list of stations, text gives each station's lines after "station N" and ends them
  with "outcome ok" (or what its worst request came to); json prints an array of one object
  per station, with "station" and "outcome"; csv has a station column first and an outcome
  column last. watch gives each station a row per round, with a station column after time
  (JSON: one object per row, with "station"). profile apply prints a line per station:
  "station N matches", "station N differs: FIELD...", "station N failed: WHY". Standard error
  names the station of each line ("station 3: id: no reply within 500 ms"). One station, even
  given as a list, prints as above.

Outcomes, told on standard error after what was asked ("id: no reply within 500 ms"):
  no reply within N ms, incomplete reply after N bytes, CRC error, wrong function NN,
  reply from station N, wrong reply length (...), exception NN: NAME, send failed.
  A reply is taken only if its station, function and length answer the request; after a
  failed request the line must be quiet for the timeout before the next one goes out.

Exit status:
  0    every request answered
  1    a request got no reply or a bad one, or a profile read back differs
  2    usage error or a refused value; nothing was sent
  3    the port could not be opened (missing, busy, permission)
  4    the module answered with an exception
  130, 143, 129
       SIGINT, SIGTERM or SIGHUP ended the command (watch: the status of its rows)
  When several requests fail differently, the larger code is returned, for a list of stations
  too: a station that fails does not stop the others, and the status is the worst of them by
  the order 0, 1, 4. scan returns 0 when it found a module, 1 when none answered, 3 when a
  port could not be opened.
)");
}

// The line has the form of program name, space, version, which help2man also expects when it asks
// a program for its version. With a Version of 1.2.3 the result would be "tk86-cli 1.2.3" and a
// newline. Changing the order or adding words before the number could upset the man page and
// scripts that take the last word as the version.
QString VersionText() {
    // The newline is part of the string, as it is in HelpText, so whoever prints either text adds
    // none. Version is read as Latin-1, one character per byte, which is exact for plain ASCII; a
    // UTF-8 character beyond ASCII would come out as several wrong ones.
    return QStringLiteral("tk86-cli %1\n").arg(QString::fromLatin1(Version));
}

} // namespace tk86::cli
