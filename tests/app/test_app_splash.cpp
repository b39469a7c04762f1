// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up on virtual time: the splash's countdown, the main window at the 15th tick, the close at
// the 20th, clicks, activations, the web address label.
#include "tests/support/controls.h"
#include "tests/support/windowfixture.h"

#include "app/look/maker.h"
#include "app/startup/Module1.h"
#include "app/startup/frmSplash.h"
#include "platform/shell.h"

#include <QBackingStore>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QtTest>

namespace {

void Send(QWidget* target, QEvent::Type type, QPoint at) {
    QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

void Click(QWidget* target, QPoint at) {
    Send(target, QEvent::MouseButtonPress, at);
    Send(target, QEvent::MouseButtonRelease, at);
}

void MoveOver(QWidget* target, QPoint at) {
    QMouseEvent event(QEvent::MouseMove, QPointF(at), QPointF(target->mapToGlobal(at)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

void Activate(QWidget* window) {
    QEvent event(QEvent::WindowActivate);
    QCoreApplication::sendEvent(window, &event);
}

void FlushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

const QPoint OnPicture(400, 300);

} // namespace

class TestAppSplash : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<WindowFixture> fx;
    QPointer<frmSplash> splash;
    QPointer<QWidget> mainWindow;
    int mainWindowsMade = 0;
    int ticksAtLoad = -1;
    bool startupAtLoad = true;

    // Module1::Main as the program runs it, with the main window on the fake serial layer.
    void Start() {
        Module1::IsStartup = true;
        splash = new frmSplash([this]() -> QWidget* {
            ++mainWindowsMade;
            ticksAtLoad = splash->SplashTicks;
            startupAtLoad = Module1::IsStartup;
            auto* window = new frmMain(fx->lib);
            window->setAttribute(Qt::WA_DeleteOnClose);
            mainWindow = window;
            return window;
        });
        splash->show();
        Activate(splash);
    }
    bool SplashOpen() const { return splash && splash->isVisible(); }

private slots:
    void init() {
        fx = std::make_unique<WindowFixture>();
        fx->lib.AddPorts({1});
        mainWindowsMade = 0;
        ticksAtLoad = -1;
        startupAtLoad = true;
    }
    void cleanup() {
        delete splash;
        delete mainWindow;
        tk86::SetShellHook({});
        FlushDeletes();
        fx.reset();
        Module1::IsStartup = false;
    }

    void window() {
        Start();
        QCOMPARE(splash->objectName(), QStringLiteral("frmSplash"));
        QCOMPARE(splash->size(), QSize(801, 712));
        QVERIFY(splash->windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(splash->windowType(), Qt::Tool); // no task bar button
        QVERIFY(splash->testAttribute(Qt::WA_QuitOnClose));
        QVERIFY(!splash->testAttribute(Qt::WA_SetWindowIcon));
        // Centred on the screen, and on it: along a side longer than the screen's it starts where the
        // screen does.
        const QRect frame = splash->frameGeometry(), area = splash->screen()->availableGeometry();
        if (frame.width() <= area.width())
            QCOMPARE(frame.center().x(), area.center().x());
        else
            QCOMPARE(frame.left(), area.left());
        if (frame.height() <= area.height())
            QCOMPARE(frame.center().y(), area.center().y());
        else
            QCOMPARE(frame.top(), area.top());
        QCOMPARE(splash->Timer1->objectName(), QStringLiteral("Timer1"));
        QCOMPARE(splash->Timer1->Interval(), 100);
    }

    void band() {
        Start();
        QGroupBox* frame = tests::Ctl<QGroupBox>(splash, "Frame1");
        QCOMPARE(frame->title(), QStringLiteral("版权信息"));
        QCOMPARE(frame->geometry(), QRect(0, 642, 802, 67));
        QLabel* label = tests::Ctl<QLabel>(splash, "Label1");
        QCOMPARE(label->geometry(), QRect(9, 18, 484, 19));
        QCOMPARE(label->text(), QStringLiteral("TK86 温度变送模块调试软件 岚栖测控电子有限公司 V1.0"));
        QVERIFY(!label->wordWrap());
        QLabel* url = tests::Ctl<QLabel>(splash, "labURL");
        QCOMPARE(url->text(), QString::fromLatin1(tk86::MakerUrl));
        QCOMPARE(url->pos(), QPoint(346, 36));
        QCOMPARE(url->size(), url->sizeHint());
        QVERIFY(url->alignment().testFlag(Qt::AlignRight));
        for (QLabel* l : {label, url}) {
            QCOMPARE(l->font().family(), QStringLiteral("宋体"));
            QCOMPARE(l->font().pointSizeF(), 9.0);
        }
        // The whole product line fits its label on one line.
        QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
    }

    void timerStartsAtActivation() {
        Module1::IsStartup = true;
        splash = new frmSplash([this]() -> QWidget* { return new frmMain(fx->lib); });
        QVERIFY(!splash->Timer1->Enabled());
        splash->show();
        Activate(splash);
        QVERIFY(splash->Timer1->Enabled());
    }

    void mainWindowAtTick15SplashGoneAt20() {
        Start();
        fx->clock.Advance(1499);
        QCOMPARE(mainWindowsMade, 0);
        QCOMPARE(splash->SplashTicks, 14);
        fx->clock.Advance(1);
        QCOMPARE(mainWindowsMade, 1);
        QCOMPARE(ticksAtLoad, 15);
        QVERIFY(!startupAtLoad); // cleared just before the main window is made
        QVERIFY(mainWindow && mainWindow->isVisible());
        QVERIFY(!Module1::IsStartup);
        fx->clock.Advance(499);
        QVERIFY(SplashOpen());
        fx->clock.Advance(1);
        QVERIFY(!SplashOpen());
        QVERIFY(splash); // deleted later, not inside its own tick
        FlushDeletes();
        QVERIFY(!splash);
        QVERIFY(mainWindow && mainWindow->isVisible());
        QCOMPARE(mainWindowsMade, 1);
    }

    void clickBeforeTick15EndsWithoutMainWindow() {
        Start();
        fx->clock.Advance(1000);
        Click(splash, OnPicture);
        QVERIFY(!SplashOpen());
        FlushDeletes();
        QVERIFY(!splash);
        fx->clock.Advance(3000);
        QCOMPARE(mainWindowsMade, 0);
        for (QWidget* top : QApplication::topLevelWidgets())
            QVERIFY2(!top->isVisible(), qPrintable(top->objectName()));
    }

    void clickBetween15And20ClosesEarly() {
        Start();
        fx->clock.Advance(1700);
        QVERIFY(mainWindow);
        Click(splash, OnPicture);
        QVERIFY(!SplashOpen());
        FlushDeletes();
        QVERIFY(!splash);
        QVERIFY(mainWindow && mainWindow->isVisible());
    }

    void activationAfter15StopsCountdown() {
        Start();
        fx->clock.Advance(1600);
        QVERIFY(QTest::qWaitForWindowActive(mainWindow));
        Activate(splash); // e.g. a click on the band while the main window is in front
        QVERIFY(!splash->Timer1->Enabled());
        fx->clock.Advance(5000);
        QVERIFY(SplashOpen()); // lingering
        QCOMPARE(mainWindowsMade, 1);
        Activate(splash);
        QVERIFY(!splash->Timer1->Enabled());
        Click(splash, OnPicture);
        QVERIFY(!SplashOpen());
    }

    void clicksOnBandDoNotClose_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("band") << "Frame1";
        QTest::newRow("product line") << "Label1";
    }
    void clicksOnBandDoNotClose() {
        QFETCH(QString, target);
        tk86::SetShellHook([](const QString&, const QString&, int) {});
        Start();
        fx->clock.Advance(1600);
        auto* widget = splash->findChild<QWidget*>(target);
        QVERIFY(widget);
        Click(widget, QPoint(widget->width() - 3, widget->height() - 3));
        QVERIFY(SplashOpen());
        QVERIFY(splash->Timer1->Enabled());
    }

    void urlClickOpensAddressWithoutDisturbingCountdown() {
        QStringList opened;
        tk86::SetShellHook([&](const QString& file, const QString& dir, int mode) {
            opened << QStringLiteral("%1|%2|%3").arg(file, dir).arg(mode);
        });
        Start();
        fx->clock.Advance(500);
        Click(tests::Ctl<QLabel>(splash, "labURL"), QPoint(5, 5));
        QCOMPARE(opened, QStringList{QStringLiteral("http://www.example.com||4")});
        QVERIFY(SplashOpen());
        fx->clock.Advance(1000);
        QCOMPARE(mainWindowsMade, 1);
    }

    // Like any link, the address opens only for a release over it; a press that is dragged off the
    // label before it is released, or a release alone, opens nothing.
    void urlOpensOnlyForReleaseOverIt_data() {
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<QPoint>("releasedAt");
        QTest::addColumn<bool>("opens");
        QTest::newRow("press and release over it") << true << QPoint(5, 5) << true;
        QTest::newRow("released left of it") << true << QPoint(-10, 5) << false;
        QTest::newRow("released below it") << true << QPoint(5, 40) << false;
        QTest::newRow("release alone") << false << QPoint(5, 5) << false;
    }
    void urlOpensOnlyForReleaseOverIt() {
        QFETCH(bool, pressed);
        QFETCH(QPoint, releasedAt);
        QFETCH(bool, opens);
        int opened = 0;
        tk86::SetShellHook([&](const QString&, const QString&, int) { ++opened; });
        Start();
        QLabel* url = tests::Ctl<QLabel>(splash, "labURL");
        if (pressed) Send(url, QEvent::MouseButtonPress, QPoint(5, 5));
        Send(url, QEvent::MouseButtonRelease, releasedAt); // the pressed widget gets the release
        QCOMPARE(opened, opens ? 1 : 0);
        // The next whole click opens it again.
        Click(url, QPoint(5, 5));
        QCOMPARE(opened, opens ? 2 : 1);
    }

    void urlColourFollowsPointer() {
        Start();
        QLabel* url = tests::Ctl<QLabel>(splash, "labURL");
        const QColor normal = QApplication::palette(url).color(QPalette::WindowText);
        QCOMPARE(url->palette().color(QPalette::WindowText), normal);
        MoveOver(url, QPoint(3, 3));
        QCOMPARE(url->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        // Over the product line nothing changes.
        MoveOver(tests::Ctl<QLabel>(splash, "Label1"), QPoint(3, 3));
        QCOMPARE(url->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        MoveOver(tests::Ctl<QGroupBox>(splash, "Frame1"), QPoint(790, 60));
        QCOMPARE(url->palette().color(QPalette::WindowText), QColor(Qt::black));
        MoveOver(url, QPoint(3, 3));
        QCOMPARE(url->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        // Leaving the window keeps the last colour.
        MoveOver(splash, OnPicture);
        QCOMPARE(url->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    }

    // Once the main window lies over it, the splash gives back its paint buffer for its last half
    // second; a paint after that (the splash uncovered, the address's colour) draws it whole again.
    void paintBufferGoesWhenMainWindowShows() {
        Start();
        QVERIFY(QTest::qWaitForWindowExposed(splash));
        splash->repaint();
        QCOMPARE(splash->backingStore()->size(), splash->size());
        const QImage before = splash->screen()->grabWindow(splash->winId()).toImage();
        fx->clock.Advance(1500);
        QVERIFY(mainWindow && mainWindow->isVisible());
        QVERIFY(SplashOpen());
        const QSize released = splash->backingStore()->size();
        QVERIFY2(released.width() * released.height() <= 1,
                 qPrintable(QStringLiteral("%1 x %2").arg(released.width()).arg(released.height())));
        // Uncovered (on a desktop the window system asks for the paint; offscreen, an update).
        mainWindow->hide();
        splash->update(QRect(0, 0, 10, 10));
        QTRY_COMPARE(splash->backingStore()->size(), splash->size());
        QTRY_COMPARE(splash->screen()->grabWindow(splash->winId()).toImage(), before);
    }

    // The load inside the 15th tick shows a modal box when no port is found; the timer keeps firing
    // and the splash can be activated meanwhile. Both are ignored, and the countdown goes on at
    // 100 ms steps once the load is done.
    void ticksAndActivationsIgnoredDuringLoad() {
        fx->lib.RemovePort(1);
        int ticksDuringBox = -1;
        fx->onMessage = [&] {
            for (int i = 0; i < 10; ++i)
                emit splash->Timer1->Tick(); // a second of ticks while the box is open
            Activate(splash);
            Click(splash, OnPicture);
            ticksDuringBox = splash->SplashTicks;
        };
        Start();
        fx->clock.Advance(1500);
        QCOMPARE(fx->messages.size(), qsizetype(1));
        QCOMPARE(ticksDuringBox, 15);
        QVERIFY(SplashOpen());
        QVERIFY(splash->Timer1->Enabled());
        QVERIFY(mainWindow && mainWindow->isVisible());
        const std::uint64_t loaded = fx->clock.Now();
        fx->clock.AdvanceUntil([&] { return !SplashOpen(); }, 2000);
        QCOMPARE(fx->clock.Now() - loaded, std::uint64_t(500));
    }

    // A window manager hands the focus back to the splash when another window of the program goes
    // away: the no-port warning after the load, or the main window closed in the last half second.
    // That activation is not the user's; the splash still closes at its 20th tick.
    void focusHandedBackKeepsCountdown_data() {
        QTest::addColumn<bool>("warning");
        QTest::newRow("after the no-port warning") << true;
        QTest::newRow("after the main window closed") << false;
    }
    void focusHandedBackKeepsCountdown() {
        QFETCH(bool, warning);
        if (warning) {
            fx->lib.RemovePort(1);
            fx->onMessage = [] {
                QWidget box; // stands for the modal box: shown, active, then gone
                box.show();
                box.activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(&box));
            };
        }
        Start();
        fx->clock.Advance(warning ? 1500 : 1600);
        QVERIFY(mainWindow);
        if (!warning) {
            QVERIFY(QTest::qWaitForWindowActive(mainWindow));
            QVERIFY(mainWindow->close());
        }
        Activate(splash);
        QVERIFY(splash->Timer1->Enabled());
        fx->clock.Advance(warning ? 499 : 399);
        QVERIFY(SplashOpen());
        fx->clock.Advance(1);
        QVERIFY(!SplashOpen());
    }

    void mainWindowClosedWhileSplashOpen() {
        Start();
        fx->clock.Advance(1600);
        QVERIFY(mainWindow->close());
        FlushDeletes();
        QVERIFY(!mainWindow);
        QVERIFY(SplashOpen());
        fx->clock.Advance(400);
        QVERIFY(!SplashOpen());
    }

    void mainShowsSplash() {
        Module1::Main();
        QVERIFY(Module1::IsStartup);
        frmSplash* shown = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* s = qobject_cast<frmSplash*>(top); s && s->isVisible()) shown = s;
        }
        QVERIFY(shown);
        splash = shown;
        Click(shown, OnPicture); // closes it before any port search
        QVERIFY(!SplashOpen());
    }
};

QTEST_MAIN(TestAppSplash)
#include "test_app_splash.moc"
