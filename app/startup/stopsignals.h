// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// SIGTERM, SIGINT and SIGHUP end the program as closing its windows does: the main window's unload
// runs (the port is closed, which restores the line's terminal settings and removes Qt's serial lock
// file) and the program exits with status 0. The handler only writes the signal's number into a
// pipe; the event loop reads it and does the rest, so nothing unsafe runs inside the handler. A
// signal may come while a message box (or any nested event loop) runs, deep inside the code that
// showed it: every event loop is ended first, so that each of those callers returns with its objects
// whole, and only then, with nothing left on the stack, do the windows close. A
// second signal of the three, once the first has been taken, ends the program at once, the default
// way, should the orderly stop itself hang. A signal that was ignored when the program started (under
// nohup, or as a background job of a script) stays ignored.
namespace tk86 {

// Needs the application object. False (and nothing changed) when the pipe cannot be made.
bool HandleStopSignals();

// The application's event loop, in place of QApplication::exec(): its status, once a stop signal
// has also closed every window.
int RunEventLoop();

} // namespace tk86
