#include "app/Module1.h"
#include "assets/assets.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setWindowIcon(QIcon(QString::fromLatin1(tk86::Assets::Icon24)));
    Module1::Main();
    return app.exec();
}
