/*
 * Runs the startup steps, then Qt's event loop.
 */
#include "app/Module1.h"
#include "app/appsetup.h"
#include "app/commandline.h"
#include "app/selftest.h"

#include <QApplication>

int main(int argc, char** argv) {
    // No widget can be created here, before QApplication exists.
    tk86::HandleCommandLine(argc, argv);
    QApplication app(argc, argv);
    tk86::SetUpApplication();
    tk86::ArmSelfTest();
    Module1::Main();
    return app.exec();
}
