// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/lockcleanup.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace tk86 {
namespace {

// Fixed storage, so that a signal handler reads it without allocating or locking.
struct Slot {
    volatile std::sig_atomic_t used = 0;
    pid_t owner = 0; // a forked child that ends must not remove its parent's files
    char path[PATH_MAX] = {};
};
Slot slots[8];

constexpr int DeadlySignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

void OnDeadlySignal(int sig) {
    const int saved = errno;
    RemoveHeldLocks();
    // SA_RESETHAND has put the default back: the signal, raised again, ends the process as it would
    // have without this hook.
    std::signal(sig, SIG_DFL);
    ::raise(sig);
    errno = saved;
}

// At every lock taken, as a handler may have been set or taken away since.
void InstallHooks() {
    static const bool atExit = std::atexit(RemoveHeldLocks) == 0;
    (void)atExit;
    for (int sig : DeadlySignals) {
        struct sigaction now {};
        if (::sigaction(sig, nullptr, &now) != 0) continue;
        if ((now.sa_flags & SA_SIGINFO) || now.sa_handler != SIG_DFL) continue; // handled already
        struct sigaction hook {};
        hook.sa_handler = OnDeadlySignal;
        sigemptyset(&hook.sa_mask);
        hook.sa_flags = SA_RESETHAND;
        ::sigaction(sig, &hook, nullptr);
    }
}

} // namespace

void RegisterHeldLock(const char* path) {
    InstallHooks();
    if (std::strlen(path) >= PATH_MAX) return;
    for (Slot& s : slots) {
        if (s.used) continue;
        std::strcpy(s.path, path);
        s.owner = ::getpid();
        std::atomic_signal_fence(std::memory_order_seq_cst);
        s.used = 1;
        return;
    }
}

void UnregisterHeldLock(const char* path) {
    for (Slot& s : slots) {
        if (s.used && s.owner == ::getpid() && std::strcmp(s.path, path) == 0) {
            s.used = 0;
            std::atomic_signal_fence(std::memory_order_seq_cst);
            return;
        }
    }
}

void RemoveHeldLocks() {
    const pid_t self = ::getpid();
    for (Slot& s : slots) {
        if (!s.used || s.owner != self) continue;
        ::unlink(s.path);
        s.used = 0;
    }
}

} // namespace tk86
