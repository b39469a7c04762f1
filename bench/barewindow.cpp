// SPDX-License-Identifier: GPL-3.0-or-later
// The floor under the memory figure: an empty main window of tk86's size (a 718 x 587 client area,
// a menu bar with four menus, a status bar), and nothing else. Built twice, against Qt 6 and against
// the Qt 5 that CuteCom runs on, so that each program's peak can be set beside what its toolkit alone
// costs for such a window. Written for both Qt versions: no moc, no Qt 6-only calls.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    auto* client = new QWidget;
    client->setFixedSize(718, 587);
    window.setCentralWidget(client);
    for (const char* title : {"File", "Tools", "Options", "Help"})
        window.menuBar()->addMenu(QString::fromLatin1(title))->addAction(QStringLiteral("Item"));
    window.statusBar()->addWidget(new QLabel(QStringLiteral("Closed")));
    window.show();
    return app.exec();
}
