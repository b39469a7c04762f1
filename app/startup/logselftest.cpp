// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup/logselftest.h"

#include "app/logger/frmLogger.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <cstdio>

namespace tk86 {
namespace {

QWidget* LoadedMainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmMain") && w->isVisible()) return w;
    return nullptr;
}

// Prints the first message box shown, then leaves.
class FirstMessageBox : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        const auto* box = qobject_cast<QMessageBox*>(watched);
        if (!box) return false;
        std::printf("tk86 self-test: message box: %s\n", qUtf8Printable(box->text()));
        std::fflush(stdout);
        qApp->removeEventFilter(this);
        deleteLater();
        return false;
    }
};

// True once done (logging or not).
bool StartWhenLoaded(const QString& path) {
    QWidget* window = LoadedMainWindow();
    if (!window) return false;
    auto* ports = window->findChild<QComboBox*>(QStringLiteral("ComboPort"));
    auto* open = window->findChild<QPushButton*>(QStringLiteral("cmdOpenPort"));
    auto* station = window->findChild<QLineEdit*>(QStringLiteral("Slaveaddr"));
    auto* action = window->findChild<QAction*>(QStringLiteral("actionDataLogger"));
    if (!ports || !open || !station || !action) return false;
    ports->setCurrentIndex(ports->findText(QStringLiteral("COM1")));
    open->click();
    station->setText(QStringLiteral("1"));
    action->trigger();
    auto* logger = window->findChild<frmLogger*>(QStringLiteral("frmLogger"));
    bool logging = false;
    if (logger) {
        logger->findChild<QSpinBox*>(QStringLiteral("logInterval"))->setValue(1);
        logger->findChild<QLineEdit*>(QStringLiteral("logFile"))->setText(path);
        logging = logger->StartLogging();
    }
    std::printf("tk86 self-test: %s\n", logging ? "logging" : "not logging");
    std::fflush(stdout);
    return true;
}

} // namespace

void ArmLogSelfTest() {
    const QString path = qEnvironmentVariable("TK86_SELFTEST_LOG");
    if (path.isEmpty()) return;
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, path] {
        if (StartWhenLoaded(path)) poll->stop();
    });
    poll->start(50);
    // The first message box, once it is shown (a test may signal the program while it waits on it):
    // seen by an event filter, not by polling, so that the self-test adds no wake-ups to the
    // program it measures.
    qApp->installEventFilter(new FirstMessageBox(qApp));
}

} // namespace tk86
