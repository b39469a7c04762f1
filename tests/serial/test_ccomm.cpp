// SPDX-License-Identifier: GPL-3.0-or-later
// The serial port object on the recording layer and virtual time: the calls it makes, its result codes
// and states, the write timeouts, and when a reception ends.
#include "platform/timer.h"
#include "serial/Global.h"
#include "serial/cComm.h"
#include "tests/support/fakesio.h"
#include "tests/support/manualclock.h"

#include <QtTest>
#include <memory>

using namespace tk86;

// SioOp is a column type in openFailure, and QTest's addColumn and QFETCH need a metatype for it.
// The macro has to stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(tk86::SioOp)

namespace {

// The values count up from first and wrap at 256, so Bytes(3, 0x40) is 40 41 42 and Bytes(300)
// holds 0 at index 255. Since neighbours differ, a lost, doubled or swapped byte shows up in a
// comparison.
ByteArray Bytes(int n, int first = 1) {
    ByteArray b(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(first + i);
    return b;
}

// The first array is taken by value and extended, so the caller's own array stays unchanged.
ByteArray Join(ByteArray a, const ByteArray& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One object under test with its lent timer, on a clock of its own.
struct Rig {
    // The clock is declared before the serial layer that holds its address, so it is built first
    // and destroyed last.
    ManualClock clock;
    FakeSerialLib sio{&clock};
    std::unique_ptr<Timer> timer;
    std::unique_ptr<cComm> comm;
    QList<quint64> onComm; // virtual times of OnComm

    explicit Rig(std::uint32_t tickBase = 0) {
        // The clock is installed before CreateTimer runs, so the timer is made while this virtual
        // clock is the current one. The tick base shifts the tick count only: the times in onComm
        // still count from zero, as quietTestAcrossTheWrap shows.
        clock.SetTickBase(tickBase);
        SetClock(&clock);
        timer.reset(CreateTimer());
        comm = std::make_unique<cComm>(sio);
        comm->InitObject(timer.get());
        // The lambda keeps a pointer to this Rig, so a Rig must stay where it was built. It cannot
        // be copied or moved, because it has unique_ptr members and a destructor of its own.
        QObject::connect(comm.get(), &cComm::OnComm, [this] { onComm << clock.Now(); });
        for (int p = 1; p <= 4; ++p)
            sio.AddPort(p);
    }
    // The comm goes before the timer it was lent, and the global clock pointer is cleared before
    // the clock member dies. A test may already have reset comm or timer itself; the second reset
    // then does nothing.
    ~Rig() {
        comm.reset();
        timer.reset();
        SetClock(nullptr);
    }
    // Opens port 1 at 9600 and forgets the calls of the set-up.
    void Open(int port = 1, int rate = 9600) {
        // A mismatch here ends Open but not the calling test, which goes on with the failure
        // recorded and the log not cleared.
        QCOMPARE(comm->OpenComm(port, rate, 0, 0), 0);
        sio.ClearLog();
    }
};

// The calls of a successful open, in order. openFailure_data cuts prefixes from this list, so a
// changed order here changes what those rows expect: mid(0, 3) ends with sio_flowctrl, the step
// refused in that row.
QStringList OpenLog(int port, int code, int mode) {
    const QString p = QString::number(port);
    return {"sio_open(" + p + ")",
            QStringLiteral("sio_ioctl(%1,%2,%3)").arg(p).arg(code).arg(mode),
            "sio_flowctrl(" + p + ",0)",
            "sio_DTR(" + p + ",1)",
            "sio_RTS(" + p + ",1)",
            "sio_getbaud(" + p + ")",
            "sio_SetWriteTimeouts(" + p + ",100)",
            "sio_flush(" + p + ",0)"};
}

} // namespace

// QtTest runs each private slot as a test, and a slot named with _data fills the rows for the slot
// it is named after. Each test builds its own objects, so no port, timer or log carries over from
// one row to the next.
class TestCComm : public QObject {
    Q_OBJECT
private slots:
    // The defaults are already those of a 9600 open with one stop bit and no parity: codes 12 and
    // 3 are what such an open passes to sio_ioctl. Construction and InitObject make no serial
    // call.
    void constructionValues() {
        Rig r;
        const CommSettings& s = r.comm->Settings();
        QVERIFY(Global::TablesReady);
        QCOMPARE(int(r.comm->PortOpen()), 0);
        QCOMPARE(s.PortNo, 1);
        QCOMPARE(int(s.BaudCode), 12);
        QCOMPARE(int(s.ParityCode), 0);
        QCOMPARE(int(s.DataBitsCode), 3);
        QCOMPARE(int(s.StopBitsCode), 0);
        QCOMPARE(int(s.HwFlow), 0);
        QCOMPARE(int(s.SwFlow), 0);
        QCOMPARE(int(s.DtrState), 1);
        QCOMPARE(int(s.RtsState), 1);
        QCOMPARE(r.comm->DataLen(), 0);
        QCOMPARE(r.comm->QuietGap(), 100);
        QVERIFY(r.sio.Calls().empty());
    }

    // The timer is handed over running at 300 ms on purpose. InitObject has to stop it and set the
    // 50 ms polling interval, whatever state the lender left it in; polling begins only with an
    // open.
    void initObjectStopsAndTimesTheTimer() {
        ManualClock clock;
        SetClock(&clock);
        FakeSerialLib sio;
        std::unique_ptr<Timer> timer(CreateTimer());
        timer->SetInterval(300);
        timer->SetEnabled(true);
        cComm comm(sio);
        comm.InitObject(timer.get());
        QVERIFY(!timer->Enabled());
        QCOMPARE(timer->Interval(), 50);
        QVERIFY(sio.Calls().empty());
        SetClock(nullptr);
    }

    void openCallsAndState() {
        Rig r;
        QCOMPARE(r.comm->OpenComm(3, 9600, 0, 0), 0);
        QCOMPARE(r.sio.Log(), OpenLog(3, 12, 3));
        // PortOpen is -1 when open and 0 when closed, so a comparison with 1 would fail.
        QCOMPARE(int(r.comm->PortOpen()), -1);
        QVERIFY(r.timer->Enabled());
        QCOMPARE(r.timer->Interval(), 50);
        QVERIFY(r.sio.IsOpen(3));
        QCOMPARE(r.sio.Rate(3), 9600);
        QCOMPARE(r.sio.DTR(3), 1);
        QCOMPARE(r.sio.RTS(3), 1);
        QCOMPARE(r.sio.WriteTimeout(3), 100u);
    }

    // The mode word is the data bits code 3, plus 4 for two stop bits, plus 8 for odd or 24 for
    // even parity. Two stop bits with even parity give 3 + 4 + 24 = 31.
    void modeWord_data() {
        QTest::addColumn<int>("stopBit");
        QTest::addColumn<int>("parity");
        QTest::addColumn<int>("mode");
        QTest::newRow("1 stop, none") << 0 << 0 << 3;
        QTest::newRow("1 stop, odd") << 0 << 1 << 11;
        QTest::newRow("1 stop, even") << 0 << 2 << 27;
        QTest::newRow("2 stop, none") << 1 << 0 << 7;
        QTest::newRow("2 stop, odd") << 1 << 1 << 15;
        QTest::newRow("2 stop, even") << 1 << 2 << 31;
        // An argument outside its range leaves the stored code alone. On a fresh object that code
        // is 0, so stop -1 with parity 2 gives 3 + 0 + 24 = 27.
        QTest::newRow("stop -1 keeps 1 stop") << -1 << 2 << 27;
        QTest::newRow("parity 3 keeps none") << 1 << 3 << 7;
        QTest::newRow("both out of range") << 2 << -1 << 3;
    }
    void modeWord() {
        QFETCH(int, stopBit);
        QFETCH(int, parity);
        QFETCH(int, mode);
        Rig r;
        QCOMPARE(r.comm->OpenComm(1, 9600, stopBit, parity), 0);
        QCOMPARE(r.sio.LogOf({"sio_ioctl"}), QStringList{QStringLiteral("sio_ioctl(1,12,%1)").arg(mode)});
        // The three codes use separate bits, so OR-ing them rebuilds the word passed to sio_ioctl
        // and shows that the stored settings agree with the call.
        QCOMPARE(r.comm->Settings().ParityCode | r.comm->Settings().StopBitsCode | 3, mode);
    }

    // The kept codes are those of the last open, not the defaults. The first open stores 4 and 24;
    // the second passes -1 and 3, keeps both and sends 3 + 4 + 24 = 31, while the rate moves on to
    // code 13.
    void outOfRangeArgumentsKeepPreviousCodes() {
        Rig r;
        QCOMPARE(r.comm->OpenComm(1, 9600, 1, 2), 0);
        r.comm->CloseComm();
        r.sio.ClearLog();
        QCOMPARE(r.comm->OpenComm(2, 19200, -1, 3), 0);
        QCOMPARE(r.sio.LogOf({"sio_ioctl"}), QStringList{"sio_ioctl(2,13,31)"});
    }

    // In each row the failing step is the last call before sio_close. The close follows even when
    // sio_open itself failed.
    void openFailure_data() {
        QTest::addColumn<int>("port");
        QTest::addColumn<SioOp>("refused");
        QTest::addColumn<QStringList>("log");
        const QStringList full = OpenLog(2, 12, 3);
        // Port 7 is not among the ports 1 to 4 that Rig adds. The refusal is set on port 2, so
        // here it is the absent port alone that makes the open fail.
        QTest::newRow("missing port") << 7 << SioOp::Open << QStringList{"sio_open(7)", "sio_close(7)"};
        QTest::newRow("open refused") << 2 << SioOp::Open << QStringList{"sio_open(2)", "sio_close(2)"};
        // The parentheses make the inner << append to the list. Without them the string would be
        // passed to the row as one more column.
        QTest::newRow("ioctl") << 2 << SioOp::Ioctl << (full.mid(0, 2) << "sio_close(2)");
        QTest::newRow("flowctrl") << 2 << SioOp::Flowctrl << (full.mid(0, 3) << "sio_close(2)");
        QTest::newRow("DTR") << 2 << SioOp::DTR << (full.mid(0, 4) << "sio_close(2)");
        QTest::newRow("RTS") << 2 << SioOp::RTS << (full.mid(0, 5) << "sio_close(2)");
    }
    void openFailure() {
        QFETCH(int, port);
        QFETCH(SioOp, refused);
        QFETCH(QStringList, log);
        Rig r;
        // From "closed, timer running": a failed open leaves the timer off.
        r.Open(1);
        r.comm->CloseComm();
        QVERIFY(r.timer->Enabled());
        r.sio.Refuse(2, refused, 5);
        r.sio.ClearLog();
        // Whichever step fails, the result is 1, the port is closed again and the timer is
        // switched off.
        QCOMPARE(r.comm->OpenComm(port, 9600, 0, 0), 1);
        QCOMPARE(r.sio.Log(), log);
        QCOMPARE(int(r.comm->PortOpen()), 0);
        QVERIFY(!r.timer->Enabled());
        QVERIFY(r.sio.OpenPorts().empty());
    }

    // The check for an open port comes before anything else, so result 2 means that no setting was
    // stored and no call made. The arguments all differ from the current settings, so a stray
    // store would show.
    void openWhileOpenChangesNothing() {
        Rig r;
        r.Open(1);
        QCOMPARE(r.comm->OpenComm(2, 19200, 1, 2), 2);
        QVERIFY(r.sio.Calls().empty());
        const CommSettings& s = r.comm->Settings();
        QCOMPARE(s.PortNo, 1);
        QCOMPARE(int(s.BaudCode), 12);
        QCOMPARE(int(s.StopBitsCode), 0);
        QCOMPARE(int(s.ParityCode), 0);
        QCOMPARE(int(r.comm->PortOpen()), -1);
        QVERIFY(r.timer->Enabled());
        QCOMPARE(r.sio.OpenPorts(), std::vector<int>{1});
        QCOMPARE(r.sio.Rate(1), 9600);
    }

    // Both timer states are tried because an unknown rate must leave the timer as it was, unlike a
    // failed open, which turns it off.
    void rateNotInTable_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<bool>("timerOn");
        QTest::newRow("56000, timer off") << 56000 << false;
        QTest::newRow("43000, timer off") << 43000 << false;
        QTest::newRow("56000, timer running") << 56000 << true;
        QTest::newRow("0, timer running") << 0 << true;
    }
    void rateNotInTable() {
        QFETCH(int, rate);
        QFETCH(bool, timerOn);
        Rig r;
        if (timerOn) {
            // An open followed by a close is how a test gets a closed port with a running timer,
            // since CloseComm does not stop it.
            r.Open(1);
            r.comm->CloseComm();
            r.sio.ClearLog();
        }
        QCOMPARE(r.comm->OpenComm(3, rate, 1, 1), 3);
        QVERIFY(r.sio.Calls().empty());
        QCOMPARE(r.timer->Enabled(), timerOn);
        const CommSettings& s = r.comm->Settings();
        // Result 3 comes after the settings are stored: port, stop and parity codes are the new
        // ones and the baud code is -1, although the serial layer was never called. Code that
        // reads Settings after this result sees the rejected request.
        QCOMPARE(s.PortNo, 3);
        QCOMPARE(int(s.BaudCode), -1);
        QCOMPARE(int(s.StopBitsCode), 4);
        QCOMPARE(int(s.ParityCode), 8);
        QCOMPARE(int(r.comm->PortOpen()), 0);
    }

    // The rows add ports out of order and outside 1 to 100, to show that the list comes from
    // probing those numbers in ascending order: ports added as 100, 5, 2 are listed as 2, 5, 100.
    void portList_data() {
        QTest::addColumn<QList<int>>("present");
        QTest::addColumn<QList<int>>("refused");
        QTest::addColumn<QList<int>>("listed");
        QTest::newRow("none") << QList<int>{} << QList<int>{} << QList<int>{};
        QTest::newRow("one") << QList<int>{1} << QList<int>{} << QList<int>{1};
        QTest::newRow("ends and middle") << QList<int>{100, 5, 2} << QList<int>{} << QList<int>{2, 5, 100};
        QTest::newRow("refusing port left out") << QList<int>{3, 4, 9} << QList<int>{4} << QList<int>{3, 9};
        QTest::newRow("beyond 100 never tried") << QList<int>{0, 101} << QList<int>{} << QList<int>{};
    }
    void portList() {
        QFETCH(QList<int>, present);
        QFETCH(QList<int>, refused);
        QFETCH(QList<int>, listed);
        ManualClock clock;
        SetClock(&clock);
        FakeSerialLib sio;
        for (int p : present)
            sio.AddPort(p);
        for (int p : refused)
            sio.Refuse(p, SioOp::Open);
        cComm comm(sio);
        // The list starts with two stale entries, so the test also shows that GetComPortList
        // resizes it to 100 and overwrites from the front. The return value tells how many leading
        // entries are ports; a caller must not read the size as the count.
        std::vector<std::int32_t> list{42, 43};
        QCOMPARE(comm.GetComPortList(list), listed.size());
        QCOMPARE(list.size(), std::size_t(100));
        for (qsizetype i = 0; i < listed.size(); ++i)
            QCOMPARE(list[std::size_t(i)], listed[i]);
        QCOMPARE(sio.Count("sio_open"), 100);
        QCOMPARE(sio.Count("sio_close"), 100);
        const QStringList log = sio.Log();
        QCOMPARE(log.size(), 200);
        // Each port is closed before the next is tried, and sio_close follows a failed open too.
        // Port 5, for example, takes log entries 8 and 9.
        for (int n = 1; n <= 100; ++n) {
            QCOMPARE(log[2 * (n - 1)], QStringLiteral("sio_open(%1)").arg(n));
            QCOMPARE(log[2 * (n - 1) + 1], QStringLiteral("sio_close(%1)").arg(n));
        }
        QVERIFY(sio.OpenPorts().empty());
        SetClock(nullptr);
    }

    void lineWriteTimeoutForEveryRate_data() {
        QTest::addColumn<int>("rate");
        // The row names come from the baud table, and this function builds no cComm, so it fills
        // the table itself before reading it.
        Global::InitTables();
        for (const auto& name : Global::BaudNames)
            QTest::newRow(name.c_str()) << std::stoi(name);
    }
    // The timeout set at open is 100 for every rate in the table. Only SendData adapts it to the
    // line speed, as sendTimeout shows.
    void lineWriteTimeoutForEveryRate() {
        QFETCH(int, rate);
        Rig r;
        QCOMPARE(r.comm->OpenComm(1, rate, 0, 0), 0);
        QCOMPARE(r.sio.LogOf({"sio_SetWriteTimeouts"}), QStringList{"sio_SetWriteTimeouts(1,100)"});
    }

    void lineWriteTimeoutUnknownRate_data() {
        QTest::addColumn<int>("reported");
        QTest::newRow("0") << 0;
        QTest::newRow("-1") << -1;
        QTest::newRow("-9600") << -9600;
    }
    // A zero or negative rate reported by the layer does not make the open fail and leaves the
    // timeout at 100.
    void lineWriteTimeoutUnknownRate() {
        QFETCH(int, reported);
        Rig r;
        r.sio.OverrideBaud(1, reported);
        QCOMPARE(r.comm->OpenComm(1, 9600, 0, 0), 0);
        QCOMPARE(r.sio.WriteTimeout(1), 100u);
    }

    // The expected timeouts follow 512000 / rate, rounded to the nearest whole number and never
    // below 512. 75 gives 6826.67, so 6827; 1200 gives about 427 and is raised to 512. A reported
    // rate of 0 or less also gives 512, so it must not reach a division.
    void sendTimeout_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("reported"); // what the layer tells; 1 means the rate itself
        QTest::addColumn<int>("timeout");
        QTest::newRow("50") << 50 << 1 << 10240;
        QTest::newRow("75") << 75 << 1 << 6827;
        QTest::newRow("110") << 110 << 1 << 4655;
        QTest::newRow("134") << 134 << 1 << 3821;
        QTest::newRow("150") << 150 << 1 << 3413;
        QTest::newRow("300") << 300 << 1 << 1707;
        QTest::newRow("600") << 600 << 1 << 853;
        QTest::newRow("1200") << 1200 << 1 << 512;
        QTest::newRow("9600") << 9600 << 1 << 512;
        QTest::newRow("921600") << 921600 << 1 << 512;
        QTest::newRow("rate unknown (0)") << 9600 << 0 << 512;
        QTest::newRow("rate unknown (-1)") << 9600 << -1 << 512;
    }
    void sendTimeout() {
        QFETCH(int, rate);
        QFETCH(int, reported);
        QFETCH(int, timeout);
        Rig r;
        r.Open(1, rate);
        if (reported != 1) r.sio.OverrideBaud(1, reported);
        // 777 differs from the 100 set at open, so setting back a fixed value instead of the one
        // read beforehand would fail here.
        r.sio.SetWriteTimeout(1, 777); // whatever was set before is set back
        ByteArray frame{0x01, 0x03, 0x00, 0x28, 0x00, 0x01, 0x04, 0x02};
        // Addresses are collected rather than contents, to show that a direct listener receives
        // the caller's own array and not a copy.
        QList<const ByteArray*> sent;
        connect(r.comm.get(), &cComm::OnSend, [&](const ByteArray& b) { sent << &b; });
        QVERIFY(r.comm->SendData(frame));
        QCOMPARE(r.sio.Log(), (QStringList{"sio_GetWriteTimeouts(1)", "sio_getbaud(1)",
                                           QStringLiteral("sio_SetWriteTimeouts(1,%1)").arg(timeout),
                                           "sio_write(1,8)", "sio_SetWriteTimeouts(1,777)"}));
        QCOMPARE(r.sio.WriteTimeout(1), 777u);
        QCOMPARE(sent, QList<const ByteArray*>{&frame});
        QCOMPARE(r.sio.Written(1), frame);
    }

    // The result column is both the fault's parameter and the expected return of sio_write.
    // SendData reports true only when that return equals the frame length: 5 of 8 bytes counts as
    // a failure, although those 5 did arrive.
    void sendFailure_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("allWritten");
        QTest::addColumn<int>("arrived");
        QTest::newRow("all written") << "" << 8 << true << 8;
        QTest::newRow("write fails") << "fail" << -3 << false << 0;
        QTest::newRow("partial write") << "limit" << 5 << false << 5;
        QTest::newRow("nothing written") << "limit" << 0 << false << 0;
        QTest::newRow("device gone") << "remove" << -1 << false << 0;
    }
    void sendFailure() {
        QFETCH(QString, fault);
        QFETCH(int, result);
        QFETCH(bool, allWritten);
        QFETCH(int, arrived);
        Rig r;
        r.Open(2);
        if (fault == "fail")
            r.sio.FailWrites(2, result);
        else if (fault == "limit")
            r.sio.LimitWrites(2, result);
        else if (fault == "remove")
            r.sio.RemovePort(2);
        ByteArray frame = Bytes(8);
        int sends = 0;
        connect(r.comm.get(), &cComm::OnSend, [&](const ByteArray& b) {
            ++sends;
            QCOMPARE(&b, &frame);
        });
        QCOMPARE(r.comm->SendData(frame), allWritten);
        // OnSend fires once per SendData, also when the write failed, so a listener cannot take it
        // as proof that the bytes went out.
        QCOMPARE(sends, 1);
        // Open cleared the log, so index 3 is the write, after reading the timeout, reading the
        // baud rate and setting the send timeout.
        QCOMPARE(r.sio.Calls()[3].name, std::string("sio_write"));
        QCOMPARE(r.sio.Calls()[3].result, result);
        // The old timeout is set back after a failed write too. With the port removed before the
        // send, the value set back is 0 instead of 100.
        QCOMPARE(r.sio.Log().last(), fault == "remove" ? QString("sio_SetWriteTimeouts(2,0)")
                                                       : QString("sio_SetWriteTimeouts(2,100)"));
        QCOMPARE(int(r.sio.Written(2).size()), arrived);
    }

    // A reception ends at the first poll more than 100 ms after the last read. Bytes read at 50
    // are 100 ms old at the poll at 150, which is not enough, and 150 ms old at 200, where OnComm
    // fires. Hence the expected time is the read time plus 150, counted from the read and not from
    // the arrival.
    void quietGapIsStrict_data() {
        QTest::addColumn<int>("arriveAt");
        QTest::addColumn<int>("readAt");
        QTest::newRow("before the first poll") << 0 << 50;
        QTest::newRow("between polls") << 10 << 50;
        QTest::newRow("with a poll, after it") << 50 << 100;
        QTest::newRow("just after a poll") << 51 << 100;
    }
    void quietGapIsStrict() {
        QFETCH(int, arriveAt);
        QFETCH(int, readAt);
        Rig r;
        r.Open(1);
        r.sio.ArriveAt(std::uint64_t(arriveAt), 1, Bytes(8));
        r.clock.Advance(std::uint64_t(readAt));
        QCOMPARE(r.comm->DataLen(), 8);
        r.clock.Advance(100); // the poll at exactly 100 ms does not end it
        QVERIFY(r.onComm.isEmpty());
        r.clock.Advance(49);
        QVERIFY(r.onComm.isEmpty());
        r.clock.Advance(1); // third poll after the one that read
        QCOMPARE(r.onComm, QList<quint64>{quint64(readAt + 150)});
        // One reception gives one OnComm; later polls stay silent until new bytes are read.
        r.clock.Advance(1000);
        QCOMPARE(r.onComm.size(), 1);
    }

    void noOnCommWithoutBytes() {
        Rig r;
        r.Open(1);
        r.clock.Advance(2000);
        QVERIFY(r.onComm.isEmpty());
        // 2000 ms at one poll every 50 ms makes 40 reads, each asking for up to 1024 bytes. An
        // empty read must not start the quiet wait.
        QCOMPARE(r.sio.Count("sio_read"), 40);
        QCOMPARE(r.sio.LogOf({"sio_read"}).first(), QString("sio_read(1,1024)"));
    }

    void pauses_data() {
        QTest::addColumn<int>("pause");
        QTest::addColumn<QList<quint64>>("onComm");
        // First part arrives at 10 (read at 50); the second `pause` ms later.
        QTest::newRow("80 ms: one reply") << 80 << QList<quint64>{250};
        // The second part arrives at 160 and is read at 200, the very poll at which the first part
        // would be announced. Reading comes before the quiet test, so the wait restarts and the
        // single OnComm falls at 350. With a pause of 200 the part arrives at 210, just too late
        // to prevent the OnComm at 200.
        QTest::newRow("150 ms: the read resets the wait first") << 150 << QList<quint64>{350};
        QTest::newRow("200 ms: two parts") << 200 << QList<quint64>{200, 400};
        QTest::newRow("500 ms: two parts") << 500 << QList<quint64>{200, 700};
    }
    void pauses() {
        QFETCH(int, pause);
        QFETCH(QList<quint64>, onComm);
        Rig r;
        r.Open(1);
        r.sio.ArriveAt(10, 1, Bytes(5, 1));
        r.sio.ArriveAt(std::uint64_t(10 + pause), 1, Bytes(3, 0x40));
        r.clock.Advance(std::uint64_t(pause + 400));
        QCOMPARE(r.onComm, onComm);
        // OnComm does not empty the hold. Even after two announcements both parts are still there,
        // joined in order, until GetData takes them.
        QCOMPARE(r.comm->DataLen(), 8);
        QCOMPARE(r.comm->GetData(), Join(Bytes(5, 1), Bytes(3, 0x40)));
        QCOMPARE(r.comm->DataLen(), 0);
    }

    // With a byte every 30 ms, each 50 ms poll up to 600 finds at least one and restarts the wait,
    // so the quiet time never passes 100 ms during the burst.
    void oneOnCommPerBurstOverManyPolls() {
        Rig r;
        r.Open(1);
        // A slow reply: one byte every 30 ms for 600 ms, read by about a dozen polls.
        for (int i = 0; i < 20; ++i)
            r.sio.ArriveAt(std::uint64_t(5 + 30 * i), 1, ByteArray{std::uint8_t(i)});
        r.clock.Advance(1500);
        QCOMPARE(r.onComm, QList<quint64>{600 + 150}); // last byte at 575, read at 600
        QCOMPARE(r.comm->DataLen(), 20);
    }

    // 3000 bytes take three polls, at 50, 100 and 150, with 1024, 1024 and 952 bytes. The wait
    // runs from the last of them, so OnComm comes at 300 and not between the pieces.
    void readsAtMost1024PerPoll() {
        Rig r;
        r.Open(1);
        r.sio.Arrive(1, Bytes(3000));
        r.clock.Advance(50);
        QCOMPARE(r.comm->DataLen(), 1024);
        r.clock.Advance(100);
        QCOMPARE(r.comm->DataLen(), 3000);
        QCOMPARE(r.sio.Pending(1), 0);
        r.clock.Advance(200);
        QCOMPARE(r.onComm, QList<quint64>{150 + 150});
        QCOMPARE(r.comm->GetData(), Bytes(3000));
    }

    // With nothing held, GetData returns one byte rather than an empty array: the first byte of
    // the buffer, which is not cleared when the data is taken. Callers have to test DataLen first,
    // or they take a leftover 0x11 for new data.
    void getDataWithNothingHeld() {
        Rig r;
        QCOMPARE(r.comm->GetData(), ByteArray{0}); // fresh: one zero byte
        r.Open(1);
        r.sio.Arrive(1, ByteArray{0x11, 0x03, 0x02, 0x00, 0x05, 0x78, 0x47, 0x99});
        r.clock.Advance(200);
        QCOMPARE(r.comm->DataLen(), 8);
        QCOMPARE(r.comm->GetData(), (ByteArray{0x11, 0x03, 0x02, 0x00, 0x05, 0x78, 0x47, 0x99}));
        QCOMPARE(r.comm->DataLen(), 0);
        QCOMPARE(r.comm->GetData(), ByteArray{0x11}); // the first byte of the last reception
    }

    // CloseComm does not ask whether a port is open; it closes the stored port number, which is 1
    // on a fresh object.
    void closeCallsCloseEvenWhenNothingOpen() {
        Rig r;
        r.comm->CloseComm();
        QCOMPARE(r.sio.Log(), QStringList{"sio_close(1)"});
        QCOMPARE(int(r.comm->PortOpen()), 0);
        QVERIFY(!r.timer->Enabled());
    }

    void closeKeepsTimerAndPendingOnComm() {
        Rig r;
        r.Open(3);
        r.sio.Arrive(3, Bytes(4));
        r.clock.Advance(60); // read at 50
        r.comm->CloseComm();
        QCOMPARE(r.sio.Log().last(), QString("sio_close(3)"));
        QCOMPARE(int(r.comm->PortOpen()), 0);
        QVERIFY(!r.sio.IsOpen(3));
        QVERIFY(r.timer->Enabled());
        // The clock goes from 60 to 200, where the bytes read at 50 fall due. The polls go on
        // after the close so that this reception is still announced, and the four bytes stay
        // available.
        r.clock.Advance(140);
        QCOMPARE(r.onComm, QList<quint64>{200});
        QCOMPARE(r.comm->DataLen(), 4);
        QCOMPARE(r.sio.Calls().back().result, -1); // the closed port reads nothing
    }

    // What came before an open, held here or waiting in the device, is never taken for what follows.
    void openStartsWithEmptyInput_data() {
        QTest::addColumn<bool>("heldHere");
        QTest::addColumn<bool>("waitingInDevice");
        QTest::newRow("held by the object from before a close") << true << false;
        QTest::newRow("arrived at the device while closed") << false << true;
        QTest::newRow("both") << true << true;
    }
    void openStartsWithEmptyInput() {
        QFETCH(bool, heldHere);
        QFETCH(bool, waitingInDevice);
        Rig r;
        // Port 2 is told to keep what arrives while it is closed, so those bytes can only
        // disappear through the flush during the open.
        r.sio.KeepInputWhileClosed(2);
        r.Open(1);
        if (heldHere) r.sio.Arrive(1, Bytes(3, 0x10));
        r.clock.Advance(50); // read, not yet announced
        r.comm->CloseComm();
        if (waitingInDevice) r.sio.Arrive(2, Bytes(7, 0x30));
        QCOMPARE(r.comm->OpenComm(2, 19200, 0, 0), 0);
        QCOMPARE(r.comm->DataLen(), 0);
        QCOMPARE(r.sio.Pending(2), 0);
        r.clock.Advance(500);
        QVERIFY(r.onComm.isEmpty()); // nothing from before the open is announced
        // New bytes must be announced as usual and come back alone, which shows that the open
        // reset the hold without blocking the next reception.
        r.sio.Arrive(2, Bytes(2, 0x20));
        r.clock.Advance(300);
        QCOMPARE(r.onComm.size(), 1);
        QCOMPARE(r.comm->GetData(), Bytes(2, 0x20));
    }

    void discardInputDropsEverythingUnread() {
        Rig r;
        r.Open(1);
        r.sio.Arrive(1, Bytes(1500));
        r.clock.Advance(50); // 1024 read into the hold, 476 still in the port
        QCOMPARE(r.sio.Pending(1), 476);
        // Three things have to go: the 1024 bytes held, the 476 in the port, and the wait already
        // started by the first read. If the wait survived, OnComm would fire at 200 with nothing
        // to fetch.
        r.comm->DiscardInput();
        QCOMPARE(r.sio.LogOf({"sio_flush"}), QStringList{"sio_flush(1,0)"});
        QCOMPARE(r.comm->DataLen(), 0);
        QCOMPARE(r.sio.Pending(1), 0);
        r.clock.Advance(500);
        QVERIFY(r.onComm.isEmpty());
    }

    // A listener may release the object from OnComm or OnSend; under the sanitizers a touch of a
    // member afterwards is an error.
    void releasedByItsOwnListener_data() {
        QTest::addColumn<bool>("onSend");
        QTest::newRow("from OnComm") << false;
        QTest::newRow("from OnSend") << true;
    }
    void releasedByItsOwnListener() {
        QFETCH(bool, onSend);
        Rig r;
        r.Open(1);
        // The raw pointer is taken beforehand because the listener empties r.comm while the call
        // is still running.
        cComm* comm = r.comm.get();
        const auto release = [&r] { r.comm.reset(); };
        if (onSend)
            connect(comm, &cComm::OnSend, release);
        else
            connect(comm, &cComm::OnComm, release);
        ByteArray frame = Bytes(8);
        if (onSend) {
            // SendData has to return its result after the object is gone, so nothing behind the
            // OnSend emit may rely on a member.
            QVERIFY(comm->SendData(frame));
        } else {
            r.sio.Arrive(1, Bytes(4));
            r.clock.Advance(300);
        }
        QVERIFY(!r.comm);
        QVERIFY(r.sio.OpenPorts().empty());
        QVERIFY(!r.timer->Enabled());
        r.clock.Advance(500); // the timer no longer reaches the released object
    }

    // The bytes sent reach a queued listener as well (as a copy) as a direct one.
    void onSendWithAQueuedListener() {
        Rig r;
        r.Open(1);
        QList<ByteArray> got;
        // The comm is also passed as the context object, which the overload taking a connection
        // type requires.
        connect(
            r.comm.get(), &cComm::OnSend, r.comm.get(), [&](const ByteArray& b) { got << b; },
            Qt::QueuedConnection);
        ByteArray frame = Bytes(8);
        QVERIFY(r.comm->SendData(frame));
        QVERIFY(got.isEmpty());
        // The caller's frame is overwritten before the event loop delivers the signal. The
        // listener still gets the original eight bytes, so the queued call holds a copy.
        frame.assign(8, 0);
        QCoreApplication::processEvents();
        QCOMPARE(got, QList<ByteArray>{Bytes(8)});
    }

    // A burst larger than the buffer: the port keeps its first 20480 bytes and drops the newest (as
    // the production layer does), and 20 polls hand them over whole and in order.
    void overflowKeepsTheHeadAndDropsTheNewest() {
        Rig r;
        r.Open(1);
        const ByteArray all = Bytes(cComm::RecvBufferSize + 100, 7);
        r.sio.Arrive(1, all);
        QCOMPARE(r.sio.Pending(1), cComm::RecvBufferSize);
        // 20480 bytes at 1024 per poll take 20 polls, the last at 1000 ms, and the quiet wait
        // brings OnComm at 1150.
        r.clock.Advance(1000);
        QCOMPARE(r.comm->DataLen(), cComm::RecvBufferSize);
        QCOMPARE(r.sio.Pending(1), 0);
        r.clock.Advance(150);
        QCOMPARE(r.onComm, QList<quint64>{1000 + 150});
        // More bytes while full: dropped, and still one more OnComm.
        r.sio.Arrive(1, Bytes(10));
        r.clock.Advance(200);
        // The dropped bytes still count as reception and start a new wait, so a listener can be
        // called although DataLen has not changed.
        QCOMPARE(r.onComm.size(), 2);
        QCOMPARE(r.comm->DataLen(), cComm::RecvBufferSize);
        QCOMPARE(r.comm->GetData(), ByteArray(all.begin(), all.begin() + cComm::RecvBufferSize));
        // Once GetData has emptied the hold, reception works again, and none of the ten dropped
        // bytes turn up in front of the new ones.
        r.sio.Arrive(1, Bytes(4, 0x50));
        r.clock.Advance(200);
        QCOMPARE(r.comm->GetData(), Bytes(4, 0x50));
    }

    // The tick count is 32 bits wide and returns to 0 after 0xFFFFFFFF. An unsigned difference
    // survives that: in the second row the read falls on 0xFFFFFFFF and the due poll on 149, and
    // 149 - 0xFFFFFFFF wraps to 150. Comparing the ticks directly, or as signed numbers, would
    // announce too early, too late or not at all.
    void quietTestAcrossTheWrap_data() {
        QTest::addColumn<quint32>("tickBase");
        // The port opens at tick base + 0; the bytes are read at base + 50; OnComm is due at base + 200.
        QTest::newRow("far from the wrap") << quint32(1000);
        QTest::newRow("read on the last count") << quint32(0xFFFFFFFFu - 50);
        QTest::newRow("wrap between read and first test") << quint32(0xFFFFFFFFu - 70);
        QTest::newRow("wrap just before the due poll") << quint32(0xFFFFFFFFu - 199);
        QTest::newRow("read on count 0") << quint32(0u - 50);
        QTest::newRow("across the signed half-way point") << quint32(0x7FFFFFFFu - 120);
    }
    void quietTestAcrossTheWrap() {
        QFETCH(quint32, tickBase);
        Rig r(tickBase);
        r.Open(1);
        r.sio.Arrive(1, Bytes(6));
        r.clock.Advance(150);
        QVERIFY(r.onComm.isEmpty());
        r.clock.Advance(50);
        QCOMPARE(r.onComm, QList<quint64>{200});
    }

    // A negative read result must neither change the length nor start the quiet wait, or OnComm
    // would fire for a line that delivered nothing.
    void failingReadsAreNoData() {
        Rig r;
        r.Open(1);
        r.sio.Arrive(1, Bytes(3));
        r.sio.Refuse(1, SioOp::Read, -5);
        r.clock.Advance(500);
        QCOMPARE(r.comm->DataLen(), 0);
        QVERIFY(r.onComm.isEmpty());
    }

    // The timer is only lent and outlives the object, so the destructor has to stop it as well as
    // close the port.
    void destructionStopsTimerAndCloses() {
        Rig r;
        r.Open(4);
        r.comm.reset();
        QVERIFY(!r.timer->Enabled());
        QCOMPARE(r.sio.Log(), QStringList{"sio_close(4)"});
        QVERIFY(r.sio.OpenPorts().empty());
    }

    // The owner may destroy the timer first. The destructor must then leave the dead timer alone
    // and still close the port.
    void destructionAfterTheTimerWent() {
        Rig r;
        r.Open(2);
        r.timer.reset();
        r.comm.reset();
        QCOMPARE(r.sio.Log(), QStringList{"sio_close(2)"});
    }
    // A closed port stops its polling once no reception is left to announce, so that an idle window
    // does not wake 20 times a second; a reception under way when the port closes is still announced.
    void closedPortStopsPolling_data() {
        QTest::addColumn<int>("pendingBytes");
        QTest::addColumn<int>("announcements");
        QTest::newRow("nothing pending") << 0 << 0;
        QTest::newRow("reception under way") << 8 << 1;
    }
    void closedPortStopsPolling() {
        QFETCH(int, pendingBytes);
        QFETCH(int, announcements);
        Rig r;
        r.Open();
        if (pendingBytes > 0) {
            r.sio.Arrive(1, ByteArray(static_cast<std::size_t>(pendingBytes), 0x5A));
            r.clock.Advance(50); // one poll reads them
            QCOMPARE(r.comm->DataLen(), pendingBytes);
        }
        r.comm->CloseComm();
        QVERIFY(r.timer->Enabled()); // the close itself leaves the timer as it was
        // With 8 bytes read and the port closed at 50, OnComm comes at 200 and polling then stops.
        // With nothing pending it stops without an announcement. 400 ms covers both rows.
        r.clock.Advance(400);
        QCOMPARE(r.onComm.size(), announcements);
        QVERIFY(!r.timer->Enabled());
        const int reads = r.sio.Count("sio_read");
        r.clock.Advance(1000);
        // An unchanged read count over a further 1000 ms shows that polling has really ended. The
        // bytes stay held, so a listener may still fetch them later.
        QCOMPARE(r.sio.Count("sio_read"), reads);
        QCOMPARE(r.comm->DataLen(), pendingBytes);
    }

    void reopeningPollsAgain() {
        Rig r;
        r.Open();
        r.comm->CloseComm();
        // Two polls are enough for an idle closed port to switch its timer off. The next open has
        // to start it again, or the new port would never be read.
        r.clock.Advance(100);
        QVERIFY(!r.timer->Enabled());
        QCOMPARE(r.comm->OpenComm(1, 9600, 0, 0), 0);
        QVERIFY(r.timer->Enabled());
        r.sio.Arrive(1, ByteArray{1, 2, 3});
        r.clock.Advance(200);
        QCOMPARE(r.onComm.size(), 1);
        QVERIFY(r.timer->Enabled()); // an open port keeps polling
    }
};

// The guiless main creates a QCoreApplication without needing a display; onSendWithAQueuedListener
// relies on it for processEvents. The moc output is included below because the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCComm)
#include "test_ccomm.moc"
