// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// SIGINT, SIGTERM and SIGHUP end any command: the handler only notes the signal and wakes whatever
// waits (a reply, the next row), so the command ends through its ordinary return, with every
// destructor run (the port closed, its lock released), never from inside the handler.
#include <chrono>

namespace tk86::cli {

void InstallStopSignals();
bool StopRequested();
// The signal that asked, 0 for none.
int StopSignal();
// Readable once a stop was asked: for poll() beside the port.
int StopFd();
// Sleeps until `until`; false when a stop signal came first.
bool SleepUntil(std::chrono::steady_clock::time_point until);

} // namespace tk86::cli
