#include "app/Module1.h"
#include "app/commandline.h"
#include "app/selftest.h"
#include "app/windowicon.h"
#include "app/winfonts.h"

#include <QApplication>

int main(int argc, char** argv) {
    tk86::HandleCommandLine(argc, argv);
    QApplication app(argc, argv);
    tk86::UseSongAsDefaultFont();
    app.setWindowIcon(tk86::WindowIcon());
    tk86::ArmSelfTest();
    Module1::Main();
    return app.exec();
}
