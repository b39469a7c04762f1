// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs one parsed command against the module and returns the exit status.
#include "cli/args.h"

namespace tk86::cli {

namespace Exit {
inline constexpr int Ok = 0;
inline constexpr int Failed = 1;    // no reply or a bad one; a profile read back differs
inline constexpr int Usage = 2;     // usage or a refused value: nothing sent
inline constexpr int Port = 3;      // the port could not be opened
inline constexpr int Exception = 4; // the module answered with an exception
// A command a signal ended early (every command but watch): 128 plus the signal, as a shell reports a
// program a signal ended (130 SIGINT, 143 SIGTERM, 129 SIGHUP).
inline constexpr int Interrupted(int signal) {
    return 128 + signal;
}
} // namespace Exit

int Run(const Invocation& inv);

} // namespace tk86::cli
