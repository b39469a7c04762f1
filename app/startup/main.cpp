// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup/Module1.h"
#include "app/startup/appsetup.h"
#include "app/startup/commandline.h"
#include "app/startup/logselftest.h"
#include "app/startup/selftest.h"
#include "app/startup/stopsignals.h"

#include <QApplication>

int main(int argc, char** argv) {
    tk86::HandleCommandLine(argc, argv);
    QApplication app(argc, argv);
    tk86::HandleStopSignals();
    tk86::SetUpApplication();
    tk86::ArmSelfTest();
    tk86::ArmLogSelfTest();
    Module1::Main();
    return tk86::RunEventLoop();
}
