// SPDX-License-Identifier: GPL-3.0-or-later
// The splash under a real window manager (the x11 run: Xvfb with IceWM), where the focus is handed
// back to it whenever another window of the program goes away and where a task bar lists windows.
// The countdown stays on virtual time; the window manager's events arrive in real time between the
// steps. On a platform without a window manager these faults cannot show, and the cases skip.
#include "tests/support/windowfixture.h"

#include "app/startup/Module1.h"
#include "app/startup/frmSplash.h"

#include <QGroupBox>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QtTest>

namespace {

// The window's _NET_WM_STATE as the window manager keeps it.
QString NetWmState(const QWidget* window) {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(window->winId()), QStringLiteral("_NET_WM_STATE")});
    xprop.waitForFinished(5000);
    return QString::fromLocal8Bit(xprop.readAllStandardOutput());
}

// How long the window manager gets to hand the focus on before the clock moves again.
constexpr int SettleMs = 3000;

} // namespace

class TestSplashDesktop : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<WindowFixture> fx;
    QPointer<frmSplash> splash;
    QPointer<QWidget> mainWindow;
    int activations = 0;
    const QObject* watchedSplash = nullptr;

    void Start() {
        Module1::IsStartup = true;
        splash = new frmSplash([this]() -> QWidget* {
            auto* window = new frmMain(fx->lib);
            window->setAttribute(Qt::WA_DeleteOnClose);
            mainWindow = window;
            return window;
        });
        splash->installEventFilter(this);
        watchedSplash = splash;
        splash->show();
        splash->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(splash));
    }
    bool SplashOpen() const { return splash && splash->isVisible(); }
    // Lets the window manager's answers to the last step arrive, until pred holds.
    static bool Settle(const std::function<bool()>& pred) { return QTest::qWaitFor(pred, SettleMs); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Compared as a plain object: the splash may be in its destructor, no frmSplash any more.
        if (watched == watchedSplash && event->type() == QEvent::WindowActivate) ++activations;
        return QObject::eventFilter(watched, event);
    }

private slots:
    void initTestCase() {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server with a window manager (the x11 run)");
    }
    void init() {
        fx = std::make_unique<WindowFixture>();
        activations = 0;
    }
    void cleanup() {
        delete splash;
        delete mainWindow;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        fx.reset();
        Module1::IsStartup = false;
    }

    // The window manager lists no task bar entry for it, and it can still become the active window.
    void noTaskBarEntry() {
        fx->lib.AddPorts({1});
        Start();
        const QString state = NetWmState(splash);
        QVERIFY2(state.contains(QLatin1String("_NET_WM_STATE_SKIP_TASKBAR")), qPrintable(state));
        QVERIFY2(state.contains(QLatin1String("_NET_WM_STATE_SKIP_PAGER")), qPrintable(state));
        QVERIFY(splash->isActiveWindow());
        QVERIFY(splash->Timer1->Enabled());
    }

    // The user closes "未发现串口!"; the window manager gives the focus back to the splash after the
    // load, and the splash still closes at its 20th tick.
    void closesAfterNoPortWarning() {
        tk86::SetMessageHook({}); // the real box, so that a window really goes away
        bool boxSeen = false;
        int before = -1;
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isActiveWindow()) return;
            boxSeen = box->text() == QStringLiteral("未发现串口!");
            before = activations;
            box->accept();
        });
        closer.start(20);
        Start();
        fx->clock.Advance(1500);
        closer.stop();
        QVERIFY(boxSeen);
        QVERIFY(mainWindow);
        // Whatever the window manager does with the focus now, the countdown goes on.
        QVERIFY(Settle([&] { return activations > before; }));
        QTest::qWait(200);
        QVERIFY(splash->Timer1->Enabled());
        fx->clock.Advance(499);
        QVERIFY(SplashOpen());
        fx->clock.Advance(1);
        QVERIFY(!SplashOpen());
        QVERIFY(mainWindow && mainWindow->isVisible());
    }

    // Closing the main window in the splash's last half second: the focus goes back to the splash,
    // which closes at its 20th tick, and with it the program's last window.
    void programEndsWhenMainClosedEarly() {
        fx->lib.AddPorts({1});
        Start();
        fx->clock.Advance(1600);
        QVERIFY(mainWindow);
        QVERIFY(Settle([&] { return mainWindow->isActiveWindow(); }));
        const int before = activations;
        QVERIFY(mainWindow->close());
        QVERIFY(Settle([&] { return activations > before; }));
        QVERIFY(splash->Timer1->Enabled());
        fx->clock.Advance(400);
        QVERIFY(!SplashOpen());
        // No window is left that would keep the program running.
        for (QWindow* window : QGuiApplication::topLevelWindows())
            QVERIFY2(!window->isVisible(), qPrintable(window->objectName()));
    }

    // The user bringing the splash forward while the main window is in front still stops the
    // countdown: a real click on its band (the window manager raises and focuses it), or a
    // program asking the window manager to activate it.
    void userActivationStopsCountdown_data() {
        QTest::addColumn<bool>("click");
        QTest::newRow("click on the band") << true;
        QTest::newRow("activation request") << false;
    }
    void userActivationStopsCountdown() {
        QFETCH(bool, click);
        fx->lib.AddPorts({1});
        Start();
        fx->clock.Advance(1600);
        QVERIFY(Settle([&] { return mainWindow && mainWindow->isActiveWindow(); }));
        if (click) {
            // Right of the product line, in the band's lower part: outside the main window.
            const QPoint at = tests::Ctl<QGroupBox>(splash, "Frame1")->mapToGlobal(QPoint(780, 60));
            QVERIFY(!mainWindow->frameGeometry().contains(at));
            QCOMPARE(
                QProcess::execute(QStringLiteral("xdotool"),
                                  {QStringLiteral("mousemove"), QString::number(at.x()),
                                   QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")}),
                0);
        } else {
            splash->activateWindow();
        }
        QVERIFY(QTest::qWaitForWindowActive(splash));
        QVERIFY(!splash->Timer1->Enabled());
        fx->clock.Advance(1000);
        QVERIFY(SplashOpen());
    }
};

QTEST_MAIN(TestSplashDesktop)
#include "test_splash_desktop.moc"
