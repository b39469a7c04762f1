#include "app/Module1.h"
#include "app/commandline.h"
#include "app/selftest.h"
#include "assets/assets.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv) {
    tk86::HandleCommandLine(argc, argv);
    QApplication app(argc, argv);
    app.setWindowIcon(QIcon(QString::fromLatin1(tk86::Assets::Icon24)));
    tk86::ArmSelfTest();
    Module1::Main();
    return app.exec();
}
