// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup/Module1.h"
#include "app/startup/appsetup.h"
#include "app/startup/commandline.h"
#include "app/startup/logselftest.h"
#include "app/startup/selftest.h"
#include "app/startup/stopsignals.h"

#include <QApplication>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // One heap for all threads: the toolkit's few helper threads (the X event reader, the D-Bus
    // connection, a painting helper) allocate little, and an arena of its own for each stays
    // resident for the whole run.
    mallopt(M_ARENA_MAX, 1);
#endif
    tk86::HandleCommandLine(argc, argv);
    QApplication app(argc, argv);
    tk86::HandleStopSignals();
    tk86::SetUpApplication();
    tk86::ArmSelfTest();
    tk86::ArmLogSelfTest();
    Module1::Main();
    return tk86::RunEventLoop();
}
