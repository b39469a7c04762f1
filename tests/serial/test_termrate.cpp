// SPDX-License-Identifier: GPL-3.0-or-later
// The rate setter on a pseudo-terminal pair: a rate with a termios code is set with that code, so
// plain termios (stty, socat, any other simulator) reads it; the others are kept by number.
#include "serial/termrate.h"

#include <QtTest>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

class TestTermRate : public QObject {
    Q_OBJECT
    int master_ = -1;
    int device_ = -1;

private slots:
    void init() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(master_ >= 0);
        QVERIFY(grantpt(master_) == 0 && unlockpt(master_) == 0);
        device_ = ::open(ptsname(master_), O_RDWR | O_NOCTTY);
        QVERIFY(device_ >= 0);
    }
    void cleanup() {
        ::close(device_);
        ::close(master_);
    }

    void setsTheStandardCodeWhereThereIsOne_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("code"); // what plain termios reads; -1: none, the rate is kept by number
        QTest::newRow("300") << 300 << int(B300);
        QTest::newRow("9600") << 9600 << int(B9600);
        QTest::newRow("38400") << 38400 << int(B38400);
        QTest::newRow("57600") << 57600 << int(B57600);
        QTest::newRow("115200") << 115200 << int(B115200);
        QTest::newRow("43000") << 43000 << -1;
        QTest::newRow("56000") << 56000 << -1;
    }
    void setsTheStandardCodeWhereThereIsOne() {
        QFETCH(int, rate);
        QFETCH(int, code);
        // From a rate set by number to the one asked for, so a code left behind would show.
        QVERIFY(tk86::SetTerminalRate(device_, 56000));
        QVERIFY(tk86::SetTerminalRate(device_, rate));
        termios t{};
        QCOMPARE(tcgetattr(device_, &t), 0);
        const int standard[] = {B300, B9600, B38400, B57600, B115200};
        if (code >= 0) {
            QCOMPARE(int(cfgetospeed(&t)), code);
            QCOMPARE(int(cfgetispeed(&t)), code);
        } else {
            for (int s : standard)
                QVERIFY(int(cfgetospeed(&t)) != s);
        }
        // The kernel keeps the number either way, and the far end of the pair sees it.
        QCOMPARE(tk86::TerminalRate(device_), std::optional<int>(rate));
        QCOMPARE(tk86::TerminalRate(master_), std::optional<int>(rate));
    }

    void refusesWhatIsNoTerminal() {
        const int fd = ::open("/dev/null", O_RDWR);
        QVERIFY(!tk86::SetTerminalRate(fd, 9600));
        QVERIFY(!tk86::TerminalRate(fd));
        ::close(fd);
    }
};

QTEST_APPLESS_MAIN(TestTermRate)
#include "test_termrate.moc"
