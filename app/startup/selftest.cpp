// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup/selftest.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace tk86 {
namespace {

// Drives the main window through its own controls from a repeating timer, so the event loop runs
// between steps. ArmSelfTest reads the environment and hands a shared Run to Step. Step finds the
// window, opens COM1 and clicks the read button in one tick, then on later ticks compares CH1 with
// the text it had after that click; a changed text is the reading. Finish ends a run that is not
// to stay.
constexpr int PollMs = 50;
constexpr int GiveUpMs = 10000;

QWidget* LoadedMainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmMain") && w->isVisible()) return w;
    return nullptr;
}

struct Run {
    bool readBack = true; // else only open, tell, and stay
    bool stay = false;    // TK86_SELFTEST_READ=stay: keep running, port open, after the reading
    QElapsedTimer since;
    QPointer<QWidget> window; // cleared should the window go away
    bool clicked = false;
    QString blank; // CH1 as the click left it
};

// Closing the window runs its unload (the port is closed) before the event loop ends.
void Finish(QTimer* poll, QWidget* window, int code) {
    poll->stop();
    if (window) window->close();
    QCoreApplication::exit(code);
}

void Step(QTimer* poll, Run& run) {
    // Tested before anything else and counted from arming, so the limit also covers a window or
    // control that never appears.
    if (run.since.elapsed() > GiveUpMs) {
        std::fprintf(stderr, "tk86 self-test: no CH1 reading within %d ms\n", GiveUpMs);
        Finish(poll, run.window, 1);
        return;
    }
    if (!run.window) {
        run.window = LoadedMainWindow();
        if (!run.window) return;
    }
    auto* ports = run.window->findChild<QComboBox*>(QStringLiteral("ComboPort"));
    auto* open = run.window->findChild<QPushButton*>(QStringLiteral("cmdOpenPort"));
    auto* read = run.window->findChild<QPushButton*>(QStringLiteral("Command8"));
    auto* ch1 = run.window->findChild<QLineEdit*>(QStringLiteral("CH1"));
    if (!ports || !open || !read || !ch1) return;
    if (!run.clicked) {
        ports->setCurrentIndex(ports->findText(QStringLiteral("COM1")));
        open->click();
        if (!run.readBack) {
            poll->stop();
            std::printf("tk86 self-test: COM1 %s\n", open->isEnabled() ? "not open" : "open");
            std::fflush(stdout);
            return;
        }
        read->click();
        // Taken after the click, since the click may itself change the field; the same text on a
        // later tick means no reply yet.
        run.blank = ch1->text();
        run.clicked = true;
        return;
    }
    if (ch1->text() == run.blank) return;
    std::printf("%s\n", ch1->text().toUtf8().constData());
    std::fflush(stdout);
    if (run.stay)
        poll->stop();
    else
        Finish(poll, run.window, 0);
}

} // namespace

void ArmSelfTest() {
    const QString mode = qEnvironmentVariable("TK86_SELFTEST_READ");
    const bool read = mode == QLatin1String("1") || mode == QLatin1String("stay");
    const bool open = qEnvironmentVariable("TK86_SELFTEST_OPEN") == QLatin1String("1");
    if (!read && !open) return;
    auto* poll = new QTimer(qApp);
    auto run = std::make_shared<Run>();
    // With both variables set the reading wins, as Step stops at the opening only when this is
    // false.
    run->readBack = read;
    run->stay = mode == QLatin1String("stay");
    run->since.start();
    // The connection's copy of run keeps the state alive as long as poll, which qApp owns.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, run] { Step(poll, *run); });
    poll->start(PollMs);
}

} // namespace tk86
