// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup/stopsignals.h"

#include <QApplication>
#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace tk86 {

namespace {

constexpr std::array<int, 3> StopSignals = {SIGTERM, SIGINT, SIGHUP};

// The pipe's ends; the handler uses only the write end, with write(2), which is async-signal-safe.
int pipeRead = -1;
int pipeWrite = -1;

void OnStopSignal(int signal) {
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe already holds a stop to take: this one may be lost.
    [[maybe_unused]] const ssize_t n = ::write(pipeWrite, &number, 1);
    errno = saved;
}

// The signals taken here get their default action back; ignored ones stay ignored.
void DefaultDisposition() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int s : StopSignals) {
        struct sigaction now {};
        if (::sigaction(s, nullptr, &now) == 0 && now.sa_handler == OnStopSignal)
            ::sigaction(s, &action, nullptr);
    }
}

bool stopping = false;

// On whichever event loop runs, perhaps a message box's: every loop ends, with status 0. The windows
// close once they all have (RunEventLoop): closing them here would unload the main window, and with
// it delete the logger, under a box that the logger (or a cycle of it) still waits on.
void Stop(QSocketNotifier* notifier) {
    unsigned char drain[16];
    while (::read(pipeRead, drain, sizeof drain) > 0) {
    }
    notifier->setEnabled(false);
    DefaultDisposition();
    stopping = true;
    QCoreApplication::exit(0);
}

} // namespace

bool HandleStopSignals() {
    int ends[2];
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) return false;
    pipeRead = ends[0];
    pipeWrite = ends[1];
    stopping = false;
    auto* notifier = new QSocketNotifier(pipeRead, QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] { Stop(notifier); });

    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls resume, so Qt and the serial layer never see EINTR from these.
    action.sa_flags = SA_RESTART;
    for (int s : StopSignals) {
        // A signal ignored when the program started (nohup, a background job of a script) stays so.
        struct sigaction old {};
        if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        ::sigaction(s, &action, nullptr);
    }
    return true;
}

int RunEventLoop() {
    // A stop taken inside a loop that ran before this one (a box at start-up) ended only that loop.
    const int status = stopping ? 0 : QApplication::exec();
    if (stopping) {
        // Every window closes the normal way, the main window's unload included; a box that a
        // closing window shows (the logger's last sync failing) returns at once instead of waiting.
        QCoreApplication::exit(0);
        QApplication::closeAllWindows();
    }
    return status;
}

} // namespace tk86
