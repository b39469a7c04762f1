// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lock files this process holds, removed at its end however it comes: by their owner as usual,
// else at exit(), else at a signal that would end the process (SIGINT, SIGTERM, SIGHUP, SIGQUIT,
// SIGPIPE). A signal's hook is set only where nobody handles that signal yet, and ends the process
// as the signal would (the lock files gone first); a handler set later replaces it, and then the
// program's own way out removes the files.
namespace tk86 {

// path: the lock file as the system names it. Ignored when the table (a few entries) is full.
void RegisterHeldLock(const char* path);
void UnregisterHeldLock(const char* path);

// Removes every lock file still registered; safe in a signal handler.
void RemoveHeldLocks();

} // namespace tk86
