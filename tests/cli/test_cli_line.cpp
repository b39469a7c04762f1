// SPDX-License-Identifier: GPL-3.0-or-later
// tk86-cli on a line that misbehaves, end to end: every outcome told as it is (against crafted
// replies on a pseudo-terminal pair, and against tk86-sim's fault modes), a late reply that answers
// nothing after it, signals that end any command at once, the stations Modbus reserves, watch on a
// schedule that skips what is past, and a scan that tells a late reply.
#include "clirun.h"
#include "codec/crc16.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QtTest>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using tests::CliResult;
using tests::LoggedSim;

namespace {

// The far end of a pseudo-terminal as a module that answers the first request with given bytes.
class CraftedModule {
public:
    CraftedModule() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0)
            path_ = QString::fromLocal8Bit(ptsname(master_));
    }
    ~CraftedModule() {
        if (master_ >= 0) ::close(master_);
    }
    QString Path() const { return path_; }
    // Waits for a request, then writes the reply (nothing for an empty one); the request heard, hex.
    QByteArray Answer(const QByteArray& reply, int waitMs = 10000) {
        QByteArray heard;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < waitMs) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) {
                char buf[256];
                const ssize_t n = ::read(master_, buf, sizeof buf);
                if (n > 0) heard.append(buf, n);
            } else if (!heard.isEmpty()) {
                break; // the request is whole
            }
        }
        if (!reply.isEmpty()) [[maybe_unused]]
            const auto n = ::write(master_, reply.constData(), size_t(reply.size()));
        return heard.toHex(' ').toUpper();
    }

private:
    int master_ = -1;
    QString path_;
};

QByteArray Bytes(const char* hex) {
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

// The bytes with their trailer.
QByteArray Framed(const char* hex) {
    const QByteArray b = Bytes(hex);
    tk86::ByteArray v(b.begin(), b.end());
    std::uint8_t lo = 0, hi = 0;
    tk86::GetCRC(v, static_cast<int>(v.size()), lo, hi);
    return b + char(lo) + char(hi);
}

} // namespace

class TestCliLine : public QObject {
    Q_OBJECT
    QTemporaryDir config_;

    CliResult Cli(const QString& dev, const QStringList& args, int timeoutMs = 60000) {
        return tests::RunCli(QStringList{QStringLiteral("--port"), dev} + args, config_.path(), timeoutMs);
    }

private slots:
    void initTestCase() { QVERIFY(config_.isValid()); }

    // What came back after "read id" (01 03 00 21 00 01), as the program tells it.
    void craftedRepliesToldAsTheyAre_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("told"); // on standard error, after "id: "
        QTest::newRow("the answer") << Framed("01 03 02 BE EF") << 0 << "";
        QTest::newRow("nothing") << QByteArray() << 1 << "no reply within 300 ms";
        QTest::newRow("cut short") << Bytes("01 03 02") << 1 << "incomplete reply after 3 bytes";
        QTest::newRow("bytes that fail the CRC") << Bytes("01 03 02 BE EF 00 00") << 1 << "CRC error";
        QTest::newRow("noise") << Bytes("9C 13 77 02") << 1 << "CRC error";
        QTest::newRow("another function") << Framed("01 04 02 BE EF") << 1 << "wrong function 04";
        QTest::newRow("another station") << Framed("07 03 02 BE EF") << 1 << "reply from station 7";
        QTest::newRow("two bytes after the answer")
            << Framed("01 03 02 BE EF") + Bytes("55 AA") << 1 << "wrong reply length (9 bytes, 7 expected)";
        QTest::newRow("exception 00") << Framed("01 83 00") << 4 << "exception 00";
        QTest::newRow("exception 55") << Framed("01 83 55") << 4 << "exception 55";
    }
    void craftedRepliesToldAsTheyAre() {
        QFETCH(QByteArray, reply);
        QFETCH(int, code);
        QFETCH(QString, told);
        CraftedModule module;
        QVERIFY(!module.Path().isEmpty());
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config_.path());
        p.setProcessEnvironment(env);
        p.start(tests::CliProgram(), {"--port", module.Path(), "--timeout", "300", "read", "id"});
        QVERIFY(p.waitForStarted(5000));
        QCOMPARE(module.Answer(reply), QByteArray("01 03 00 21 00 01 D4 00"));
        QVERIFY(p.waitForFinished(10000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(p.exitCode() == code, qPrintable(err));
        if (told.isEmpty())
            QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), QStringLiteral("id 48879\n"));
        else
            QCOMPARE(err, "tk86-cli: id: " + told + '\n');
    }

    // tk86-sim's fault modes, each told as it is.
    void simFaultsToldAsTheyAre_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("told");
        QTest::newRow("truncated") << QStringList{"--fault", "truncated"} << 1
                                   << "id: incomplete reply after 3 bytes";
        QTest::newRow("trailing") << QStringList{"--fault", "trailing"} << 1
                                  << "id: wrong reply length (9 bytes, 7 expected)";
        QTest::newRow("badcrc") << QStringList{"--fault", "badcrc"} << 1 << "id: CRC error";
        QTest::newRow("flood") << QStringList{"--fault", "flood"} << 1 << "id: CRC error";
        QTest::newRow("exception 07")
            << QStringList{"--exception-code", "07"} << 4 << "id: exception 07: negative acknowledge";
        QTest::newRow("exception 00") << QStringList{"--exception-code", "00"} << 4 << "id: exception 00";
        QTest::newRow("exception 55") << QStringList{"--exception-code", "55"} << 4 << "id: exception 55";
    }
    void simFaultsToldAsTheyAre() {
        QFETCH(QStringList, simArgs);
        QFETCH(int, code);
        QFETCH(QString, told);
        LoggedSim sim;
        QVERIFY(sim.Start(simArgs));
        const CliResult r = Cli(sim.Path(), {"read", "id"});
        QVERIFY2(r.code == code, qPrintable(r.Text()));
        QVERIFY2(r.err.startsWith("tk86-cli: " + told + '\n'), qPrintable(r.Text()));
    }

    // A module that answers after the wait: its reply answers nothing that follows (the ID is never
    // shown as the address), and the user learns that it came late.
    void lateReplyAnswersNothingAfterIt() {
        LoggedSim sim;
        QVERIFY(sim.Start({"--fault", "late"}));
        const CliResult r = Cli(sim.Path(), {"--timeout", "200", "read", "id", "address"});
        QVERIFY2(r.code == 1, qPrintable(r.Text()));
        QCOMPARE(r.out, QStringLiteral("id -\naddress -\n"));
        QVERIFY2(r.err.contains("id: no reply within 200 ms") &&
                     r.err.contains("address: no reply within 200 ms"),
                 qPrintable(r.Text()));
        QVERIFY2(QRegularExpression("a reply came \\d+ ms after the request, past the wait of 200 ms")
                     .match(r.err)
                     .hasMatch(),
                 qPrintable(r.Text()));
        // Waited for long enough, the same module answers both.
        const CliResult slow = Cli(sim.Path(), {"--timeout", "600", "read", "address", "parity"});
        QVERIFY2(slow.code == 0 && slow.out == "address 1\nparity NONE\n", qPrintable(slow.Text()));
    }

    // Each signal ends a command at once, whatever it waits for; watch ends on one with the status
    // of its rows, every printed row whole.
    void signalsEndAnyCommand_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("code");
        const QStringList waiting{"--timeout", "5000", "--retries", "2", "read", "id"};
        QTest::newRow("SIGINT in a retry chain")
            << QStringList{"--fault", "mute"} << waiting << SIGINT << 130;
        QTest::newRow("SIGTERM in a retry chain")
            << QStringList{"--fault", "mute"} << waiting << SIGTERM << 143;
        QTest::newRow("SIGHUP in a retry chain")
            << QStringList{"--fault", "mute"} << waiting << SIGHUP << 129;
        QTest::newRow("SIGHUP ends a watch")
            << QStringList{} << QStringList{"watch", "--every", "0.2"} << SIGHUP << 0;
        QTest::newRow("SIGINT ends a scan")
            << QStringList{"--fault", "mute"} << QStringList{"scan", "--rates", "300", "--addresses", "1-5"}
            << SIGINT << 130;
    }
    void signalsEndAnyCommand() {
        QFETCH(QStringList, simArgs);
        QFETCH(QStringList, args);
        QFETCH(int, signal);
        QFETCH(int, code);
        LoggedSim sim;
        QVERIFY(sim.Start(simArgs));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config_.path());
        p.setProcessEnvironment(env);
        const QStringList port =
            args.first() == "scan" ? QStringList{"--ports", sim.Path()} : QStringList{"--port", sim.Path()};
        p.start(tests::CliProgram(), args.first() == "scan" ? args + port : port + args);
        QVERIFY(p.waitForStarted(5000));
        // Once it waits for a reply (a watch: after a few rows).
        QElapsedTimer t;
        t.start();
        while (sim.Heard() < (args.first() == "watch" ? 6 : 1) && t.elapsed() < 10000)
            QTest::qWait(20);
        QVERIFY(sim.Heard() >= 1);
        QTest::qWait(50);
        t.restart();
        QCOMPARE(::kill(pid_t(p.processId()), signal), 0);
        QVERIFY(p.waitForFinished(5000));
        // Within 100 ms in the program; the bound here leaves room for a loaded machine.
        QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), code);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        if (args.first() == "watch") {
            QVERIFY(out.endsWith('\n'));
            for (const QString& row : out.split('\n', Qt::SkipEmptyParts))
                QVERIFY2(
                    QRegularExpression("^time \\S+ CH1 \\S+ CH2 \\S+ CH3 \\S+ CH4 \\S+ device_temp \\S+$")
                        .match(row)
                        .hasMatch(),
                    qPrintable(row));
        }
    }

    // A module set to an address Modbus reserves is reached as the window reaches it.
    void reservedStationsAreReached() {
        LoggedSim sim;
        QVERIFY(sim.Start({"--address", "250"}));
        const CliResult r = Cli(sim.Path(), {"--address", "250", "read", "address"});
        QVERIFY2(r.code == 0 && r.out == "address 250\n", qPrintable(r.Text()));
        const CliResult scan = tests::RunCli(
            {"scan", "--ports", sim.Path(), "--rates", "9600", "--addresses", "248-255"}, config_.path());
        QVERIFY2(scan.code == 0 && scan.out.startsWith("port " + sim.Path() + " baud 9600 address 250 id "),
                 qPrintable(scan.Text()));
        const CliResult beyond = Cli(sim.Path(), {"--address", "256", "read", "address"});
        QCOMPARE(beyond.code, 2);
    }

    // Reads slower than --every: a slot already past is skipped and counted, never caught up in a
    // burst.
    void watchSkipsSlotsAlreadyPast() {
        LoggedSim sim;
        QVERIFY(sim.Start({"--fault", "late"}));
        const CliResult r = Cli(
            sim.Path(), {"--format", "csv", "--timeout", "1000", "watch", "--every", "0.1", "--count", "3"});
        QVERIFY2(r.code == 0, qPrintable(r.Text()));
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        QList<QDateTime> times;
        for (int i = 1; i < 4; ++i)
            times << QDateTime::fromString(lines[i].section(',', 0, 0), Qt::ISODateWithMs);
        // Each row takes two replies of 300 ms.
        for (int i = 1; i < 3; ++i)
            QVERIFY2(times[i - 1].msecsTo(times[i]) >= 500, qPrintable(r.out));
        QVERIFY2(QRegularExpression("tk86-cli: \\d+ rows were skipped: the reads took longer than --every")
                     .match(r.err)
                     .hasMatch(),
                 qPrintable(r.Text()));
    }

    // A failed read is told apart from a sensor fault in the CSV row.
    void csvNamesTheFaultsOfARow() {
        LoggedSim sim;
        QVERIFY(sim.Start({"--fault", "mute"}));
        const CliResult r = Cli(sim.Path(), {"--format", "csv", "--timeout", "100", "watch", "--count", "1"});
        QVERIFY2(r.code == 1, qPrintable(r.Text()));
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(
            lines[1].endsWith(",,,,,,CH1-CH4: no reply within 100 ms; device_temp: no reply within 100 ms"),
            qPrintable(lines[1]));
    }

    // A module that answers after the scan's wait is named, with the remedy.
    void scanTellsALateReply() {
        LoggedSim sim;
        QVERIFY(sim.Start({"--fault", "late", "--address", "2"}));
        const QStringList scan{"scan", "--ports", sim.Path(), "--rates", "9600", "--addresses", "1-6"};
        const CliResult r = tests::RunCli(scan, config_.path());
        QVERIFY2(r.code == 1 && r.out.isEmpty(), qPrintable(r.Text()));
        QVERIFY2(r.err.contains(sim.Path() +
                                ": address 2 answered at 9600 bit/s after the scan's wait of 66 ms; "
                                "give a longer --timeout"),
                 qPrintable(r.Text()));
        const CliResult last = tests::RunCli(
            {"scan", "--ports", sim.Path(), "--rates", "9600", "--addresses", "1-2"}, config_.path());
        QVERIFY2(last.code == 1 && last.err.contains("address 2 answered"), qPrintable(last.Text()));
        const CliResult longer = tests::RunCli(scan + QStringList{"--timeout", "500"}, config_.path());
        QVERIFY2(longer.code == 0 && longer.out.contains("address 2 id "), qPrintable(longer.Text()));
    }
};

QTEST_GUILESS_MAIN(TestCliLine)
#include "test_cli_line.moc"
