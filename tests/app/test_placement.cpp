// SPDX-License-Identifier: GPL-3.0-or-later
// Where the windows go: within the screen's available area whatever its size and scale (a window
// larger than the area keeps its top-left corner, and so its title bar, on it), a second instance a
// step away from the first, the logger beside the main window. Run at 1x and, as test_placement_2x,
// with QT_SCALE_FACTOR=2, on the offscreen screen and on Xvfb with a window manager.
#include "app/look/instanceslot.h"
#include "app/look/placement.h"
#include "app/startup/frmSplash.h"
#include "tests/support/windowfixture.h"

#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString Describe(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// On the area: inside it where it fits, else starting where it starts.
bool OnArea(const QRect& frame, const QRect& area) {
    const bool across = frame.width() <= area.width()
                            ? frame.left() >= area.left() && frame.right() <= area.right()
                            : frame.left() == area.left();
    const bool down = frame.height() <= area.height()
                          ? frame.top() >= area.top() && frame.bottom() <= area.bottom()
                          : frame.top() == area.top();
    return across && down;
}

// Once the window manager has framed a shown window (at once on the offscreen screen).
bool Framed(QWidget* window) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return true;
    return QTest::qWaitFor([window] { return window->frameGeometry() != window->geometry(); });
}

} // namespace

class TestPlacement : public QObject {
    Q_OBJECT
private slots:
    void keptWithin_data() {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QPoint>("placed");
        const QRect area(0, 0, 1280, 1024);
        QTest::newRow("inside stays") << QRect(100, 100, 700, 600) << area << QPoint(100, 100);
        QTest::newRow("above comes down") << QRect(100, -114, 700, 600) << area << QPoint(100, 0);
        QTest::newRow("past the right") << QRect(900, 100, 700, 600) << area << QPoint(580, 100);
        QTest::newRow("taller than the area") << QRect(100, -114, 700, 1300) << area << QPoint(100, 0);
        QTest::newRow("larger than a 2x screen")
            << QRect(-40, -114, 728, 662) << QRect(0, 0, 640, 512) << QPoint(0, 0);
        QTest::newRow("an area not at the origin")
            << QRect(0, 0, 300, 200) << QRect(1280, 30, 1024, 738) << QPoint(1280, 30);
    }
    void keptWithin() {
        QFETCH(QRect, frame);
        QFETCH(QRect, area);
        QFETCH(QPoint, placed);
        QCOMPARE(tk86::KeptWithin(frame, area), placed);
    }

    // Centred; each further instance a step down and right, starting over where the room ends.
    void centred_data() {
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<int>("slot");
        QTest::addColumn<QPoint>("placed");
        const QSize main(728, 662);
        QTest::newRow("first") << main << 0 << QPoint(276, 181);
        QTest::newRow("second") << main << 1 << QPoint(276 + tk86::SlotStep, 181 + tk86::SlotStep);
        QTest::newRow("sixth starts over") << main << 6 << QPoint(276, 181);
        QTest::newRow("too large for steps") << QSize(1280, 1000) << 1 << QPoint(0, 12);
    }
    void centred() {
        QFETCH(QSize, frame);
        QFETCH(int, slot);
        QFETCH(QPoint, placed);
        QCOMPARE(tk86::CentredWithin(frame, QRect(0, 0, 1280, 1024), slot), placed);
    }

    // Right of the main window where there is room, else left, else at the screen's right edge
    // clear of the port panel (narrower if need be), else within the screen as it can.
    void beside_data() {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("placed");
        QTest::newRow("room on the right") << QRect(0, 0, 1920, 1080) << QRect(1006, 100, 900, 560);
        QTest::newRow("room on the left only") << QRect(-1000, 0, 1998, 1080) << QRect(-638, 100, 900, 560);
        QTest::newRow("narrowed to the right") << QRect(0, 0, 1700, 1080) << QRect(1006, 100, 694, 560);
        QTest::newRow("over the main window, clear of the panel")
            << QRect(0, 0, 1280, 1024) << QRect(548, 100, 732, 560);
        QTest::newRow("no room anywhere") << QRect(0, 0, 640, 512) << QRect(0, 0, 640, 512);
    }
    void beside() {
        QFETCH(QRect, area);
        QFETCH(QRect, placed);
        const QRect main(270, 100, 728, 662), panel(286, 130, 254, 73);
        QCOMPARE(tk86::Beside(main, panel, QSize(900, 560), 400, area), placed);
    }

    // An instance started while another runs takes the next slot; a slot comes free when its
    // instance ends, however it ends.
    void instanceSlots() {
        QTemporaryDir folder;
        QProcess first; // another program's hold on slot 0, as a first instance has it
        first.start(QStringLiteral("sh"),
                    {QStringLiteral("-c"),
                     QStringLiteral("exec 9>\"$1\" && flock -n 9 && echo held && exec sleep 60"),
                     QStringLiteral("sh"), folder.filePath(QStringLiteral("window-0.lock"))});
        QVERIFY(first.waitForReadyRead());
        QCOMPARE(first.readLine().trimmed(), QByteArray("held"));
        QCOMPARE(tk86::TakeInstanceSlot(folder.path()), 1);
        QCOMPARE(tk86::TakeInstanceSlot(folder.path()), 2);
        first.kill();
        QVERIFY(first.waitForFinished());
        QCOMPARE(tk86::TakeInstanceSlot(folder.path()), 0);
    }

    // On this screen, at its scale: the main window, the splash and the logger on the area.
    void windowsOnTheScreen() {
        WindowFixture fx;
        fx.lib.AddPorts({1});
        frmMain* w = fx.MakeWindow();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QVERIFY(Framed(w));
        const QRect area = w->screen()->availableGeometry();
        QVERIFY2(OnArea(w->frameGeometry(), area),
                 qPrintable(Describe(w->frameGeometry()) + " on " + Describe(area)));

        tests::Ctl<QAction>(w, "actionDataLogger")->trigger();
        QWidget* logger = tests::Ctl<QWidget>(w, "frmLogger");
        QVERIFY(QTest::qWaitForWindowExposed(logger));
        QVERIFY(Framed(logger));
        QVERIFY2(OnArea(logger->frameGeometry(), area),
                 qPrintable(Describe(logger->frameGeometry()) + " on " + Describe(area)));

        frmSplash splash([] { return nullptr; });
        splash.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splash));
        QVERIFY2(OnArea(splash.frameGeometry(), area),
                 qPrintable(Describe(splash.frameGeometry()) + " on " + Describe(area)));
    }
};

QTEST_MAIN(TestPlacement)
#include "test_placement.moc"
