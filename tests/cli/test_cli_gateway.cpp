// SPDX-License-Identifier: GPL-3.0-or-later
// tk86-cli through gateways on 127.0.0.1, end to end: every command through tk86-sim behind an RTU-over-
// TCP gateway and a Modbus TCP one, and through pymodbus's servers (a stack nobody here wrote), one
// module or a line of two; the outcomes told as on a line (against replies a gateway played here
// sends); a reply the network cuts into two pieces 30 ms apart read as one; a refused connection, one
// dropped in the middle of a reply; the line settings, which a gateway holds, refused.
#include "clirun.h"
#include "tests/support/pymodbusserver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>
#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using tests::CliResult;
using tests::PyModbusPresent;
using tests::PyModbusServer;

namespace {

// The spaces only part the bytes for the reader and are dropped before decoding. The result
// carries zero bytes too, so "00 00" gives two of them.
QByteArray Bytes(const char* hex) {
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

// Loops because send() may take only part of the buffer. An error ends it without a word to the
// caller, so a test sees a lost peer through what the program prints, not here.
void SendAll(int fd, const QByteArray& b) {
    qsizetype done = 0;
    while (done < b.size()) {
        // MSG_NOSIGNAL turns a write to a connection the client has closed into an error return;
        // without it SIGPIPE would end the whole test process.
        const ssize_t n = ::send(fd, b.constData() + done, size_t(b.size() - done), MSG_NOSIGNAL);
        if (n <= 0) return;
        done += n;
    }
}

// What arrives until `quietMs` pass without a byte (after the first, or `firstMs` without any).
QByteArray Collect(int fd, int firstMs, int quietMs = 20) {
    QByteArray got;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        // The wait is firstMs while nothing has come and quietMs from then on, started anew after
        // each piece. Pieces further apart than quietMs therefore count as separate messages.
        if (::poll(&p, 1, got.isEmpty() ? firstMs : quietMs) <= 0) return got;
        char buf[512];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        // The peer has closed or the read failed: what came before is still handed back. An empty
        // result can thus mean silence or a closed connection, and a caller that cares must find
        // out which, as Serve() does.
        if (n <= 0) return got;
        got.append(buf, n);
    }
}

// A blocking connection to 127.0.0.1. The descriptor is the caller's to close; -1 means that the
// connection failed and nothing is left open.
int ConnectTo(quint16 port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A gateway played here, on its own thread: one client at a time, each request (the bytes up to a
// pause) handed to `answer`, which writes back what it will; false closes the client's connection.
class PlayedGateway {
public:
    using Answer = std::function<bool(int client, const QByteArray& request)>;

    // Binds to port 0, so the system picks a free port, and reads the choice back with
    // getsockname(). If a step fails, Port() stays 0 and no thread runs, which the destructor
    // allows for.
    explicit PlayedGateway(Answer answer) : answer_(std::move(answer)) {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 4) != 0 ||
            ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &size) != 0)
            return;
        port_ = ntohs(a.sin_port);
        // Started last, in the body: thread_ is declared before stop_ and requests_, so starting
        // it in the initializer list would let Serve() read them before they are constructed.
        thread_ = std::thread([this] { Serve(); });
    }
    // The thread is joined before the socket is closed, so Serve() never polls a closed
    // descriptor. Tests that capture locals by reference in `answer` declare them before the
    // gateway, so that they outlive this join.
    ~PlayedGateway() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        ::close(listen_);
    }
    quint16 Port() const { return port_; }
    // Counts a request before it is answered, so one whose `answer` returns false is included.
    int Requests() const { return requests_; }

private:
    // Takes clients in turn: a second one waits in the listen queue until the first has gone or
    // `answer` has returned false for it.
    void Serve() {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            // The 50 ms limit is what lets the loop notice stop_ when no client ever connects.
            if (::poll(&p, 1, 50) <= 0) continue;
            const int client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            while (!stop_) {
                // Up to 50 ms for the first byte, then 20 ms of quiet ends the request. There is
                // no look at its length, so this serves RTU and Modbus TCP requests alike.
                const QByteArray request = Collect(client, 50);
                if (request.isEmpty()) {
                    // Nothing came, either because the client is idle or because it has closed. A
                    // closed socket polls as readable and then yields 0 bytes. MSG_PEEK leaves a
                    // byte that arrives just now in place for the next Collect().
                    pollfd c{client, POLLIN, 0};
                    char b;
                    // Ended by the client: the next one may come.
                    if (::poll(&c, 1, 0) > 0 && ::recv(client, &b, 1, MSG_PEEK) <= 0) break;
                    continue;
                }
                // Comes before the answer, so that a test which drops the connection still finds
                // its request counted.
                ++requests_;
                if (!answer_(client, request)) break;
            }
            ::close(client);
        }
    }

    Answer answer_;
    int listen_ = -1;
    // Stays 0 if the socket could not be set up.
    quint16 port_ = 0;
    std::thread thread_;
    // Set by the test's thread and read by the gateway's, hence atomic; requests_ goes the other
    // way.
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
};

// The reply ADU to a Modbus TCP request: its transaction id, then unit id and PDU.
QByteArray Adu(const QByteArray& request, const QByteArray& unitAndPdu) {
    // The length field counts the unit id and the PDU, not the header before them: 01 03 02 BE EF
    // is 5 bytes, so the header ends in 00 05.
    const auto length = static_cast<quint16>(unitAndPdu.size());
    // Transaction id copied from the request, protocol id 0, then the length with its high byte
    // first. For transaction 00 01 and the five bytes above the whole is 00 01 00 00 00 05 01 03
    // 02 BE EF.
    return request.left(2) + Bytes("00 00") + char(length >> 8) + char(length & 0xFF) + unitAndPdu;
}

// A TCP port on 127.0.0.1 that nothing listens on (bound once, then let go).
quint16 FreePort() {
    // The gateway lives only until the return, when its destructor closes the listening socket;
    // from then on a connection to the port is refused.
    PlayedGateway g([](int, const QByteArray&) { return false; });
    return g.Port();
}

// Offset 1 differs from the 1.5 that ReadSetApply() writes first, so applying this has something
// to change. The same values are spelled out in the final check there, and 1.2 is looked for in
// the saved profile; change them together.
const char* const Profile = R"({"format": "tk86-profile", "version": 1,
  "channels": [{"type": "PT1000", "offset": -0.5}, {"type": "K", "offset": 0},
               {"type": "J", "offset": 1.2}, {"type": "N", "offset": 0}],
  "line": {"baud": 9600, "stop": 1, "parity": "NONE"}})";

} // namespace

// Runs the real program as a child process against a peer set up by each test and checks its exit
// code and its two output streams. Functions ending in _data fill the rows for the test of the
// same name, and the column names there must match the QFETCH variables. config_ is shared by all
// tests and holds the profile files too.
class TestCliGateway : public QObject {
    Q_OBJECT
    QTemporaryDir config_;

    // Puts --port ahead of `args`, so these may begin with further options before the command. The
    // limit for one run is 60 s.
    CliResult Cli(const QString& port, const QStringList& args, const QProcessEnvironment& env = {}) {
        return tests::RunCli(QStringList{QStringLiteral("--port"), port} + args, config_.path(), 60000, env);
    }
    // Writes the file afresh at each call, so a test does not depend on what an earlier one left
    // there.
    QString ProfileFile() {
        const QString path = config_.filePath(QStringLiteral("profile.json"));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(Profile);
        return path;
    }
    // read, set, profile apply and its read-back through one peer.
    void ReadSetApply(const QString& port) {
        // A temperature as printed: an optional sign, digits, and at most one decimal. 23.5, 100
        // and -10.5 match; 23.55 does not.
        const QString t = QStringLiteral("-?\\d+(\\.\\d)?");
        CliResult r = Cli(port, {"read", "temps", "id"});
        QVERIFY2(r.code == 0, qPrintable(r.Text()));
        QVERIFY2(QRegularExpression(QStringLiteral("^CH1 %1\nCH2 %1\nCH3 %1\nCH4 %1\nid \\d+\n$").arg(t))
                     .match(r.out)
                     .hasMatch(),
                 qPrintable(r.Text()));
        // Moves offset 1 away from the profile's value before the profile is applied; otherwise
        // the last check could pass on a module that already held -0.5.
        r = Cli(port, {"set", "offset1=1.5", "type4=N"});
        QVERIFY2(r.code == 0, qPrintable(r.Text()));
        r = Cli(port, {"read", "offsets", "types"});
        // The offsets are printed first and the types last, so the two values just written stand
        // at the two ends. Those between are whatever the peer holds and are not checked here.
        QVERIFY2(r.out.startsWith(QStringLiteral("offset1 1.5\n")) &&
                     r.out.endsWith(QStringLiteral("type4 N\n")),
                 qPrintable(r.Text()));
        r = Cli(port, {"profile", "apply", ProfileFile()});
        QVERIFY2(r.code == 0, qPrintable(r.Text()));
        QVERIFY2(r.out.contains(QStringLiteral("differences none")), qPrintable(r.Text()));
        r = Cli(port, {"read", "offsets", "types"});
        // Now the whole text can be compared, since the profile gives all four channels an offset
        // and a type.
        QCOMPARE(r.out, QStringLiteral("offset1 -0.5\noffset2 0\noffset3 1.2\noffset4 0\n"
                                       "type1 PT1000\ntype2 K\ntype3 J\ntype4 N\n"));
    }

private slots:
    // QtTest runs this first, and a failure here keeps the other tests from running, so a program
    // that was not built is told once, by its path.
    void initTestCase() {
        QVERIFY(config_.isValid());
        QVERIFY2(QFileInfo(tests::CliProgram()).isExecutable(), qPrintable(tests::CliProgram()));
    }

    void everyCommandThroughTkSim_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("rtu over tcp") << "--tcp";
        QTest::newRow("modbus tcp") << "--mbtcp";
    }
    void everyCommandThroughTkSim() {
        QFETCH(QString, mode);
        tk86::SimProcess sim;
        // Port 0 lets the simulator take a free port; the port actually in use is then read from
        // DevicePath().
        QVERIFY(sim.Start({mode, QStringLiteral("127.0.0.1:0")}));
        const QString port = sim.DevicePath();
        // Makes sure the entry has the scheme of this row, so that both transports are really
        // exercised.
        QVERIFY2(port.startsWith(mode == QLatin1String("--tcp") ? "tcp://127.0.0.1:" : "mbtcp://127.0.0.1:"),
                 qPrintable(port));
        // Leaves the module as the profile describes it. The steps below build on that: the save
        // expects offset 1.2, and the broadcast changes an offset 2 that is 0.
        ReadSetApply(port);
        const QString saved = config_.filePath(QStringLiteral("saved.json"));
        CliResult r = Cli(port, {"profile", "save", saved});
        QVERIFY2(r.code == 0, qPrintable(r.Text()));
        QFile f(saved);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("\"offset\": 1.2"));
        r = Cli(port, {"--format", "csv", "watch", "--every", "0.2", "--count", "2"});
        // Three lines for two readings, as the CSV header counts as one.
        QVERIFY2(r.code == 0 && r.out.count(QLatin1Char('\n')) == 3, qPrintable(r.Text()));
        // Through a gateway the scan walks the addresses once, no rate of its own.
        r = Cli(port, {"--format", "csv", "scan", "--addresses", "1-2", "--timeout", "100"});
        QVERIFY2(r.code == 0, qPrintable(r.Text()));
        // The two commas together are the empty baud column. Only address 1 may have a row
        // although 2 was asked too. The port is escaped because its dots would otherwise match any
        // character.
        QVERIFY2(
            QRegularExpression(
                QStringLiteral("^port,baud,address,id\n%1,,1,\\d+\n$").arg(QRegularExpression::escape(port)))
                .match(r.out)
                .hasMatch(),
            qPrintable(r.Text()));
        r = Cli(port, {"restart"});
        QCOMPARE(r.out, QStringLiteral("restart A55A\n"));
        QCOMPARE(r.code, 0);
        // Modbus sends no reply to a broadcast, so exit code 0 alone does not show that the value
        // arrived; the read after it does.
        r = Cli(port, {"--broadcast", "set", "offset2=0.3"});
        QVERIFY2(r.code == 0, qPrintable(r.Text()));
        r = Cli(port, {"read", "offsets"});
        QVERIFY2(r.out.contains(QStringLiteral("offset2 0.3\n")), qPrintable(r.Text()));
    }

    void throughPyModbus_data() {
        QTest::addColumn<bool>("rtu");
        QTest::newRow("modbus tcp") << false;
        QTest::newRow("rtu over tcp") << true;
    }
    void throughPyModbus() {
        QFETCH(bool, rtu);
        // Without pymodbus the test is skipped, not failed.
        if (!PyModbusPresent()) QSKIP("pymodbus is not installed (python3-pymodbus)");
        PyModbusServer server;
        QVERIFY2(server.Start(rtu), qPrintable(server.Errors()));
        const QString port =
            QStringLiteral("%1://127.0.0.1:%2").arg(rtu ? "tcp" : "mbtcp").arg(server.Port());
        ReadSetApply(port);
        const CliResult r = Cli(port, {"read", "id"});
        // 4660 is 0x1234, two different bytes, so a swap of high and low would show.
        QCOMPARE(r.out, QStringLiteral("id 4660\n"));
    }

    // A line of two pymodbus modules behind the gateway and a station 3 that is not there: each
    // module's own values under its station, station 3's outcome named. pymodbus drops a request for
    // a unit it does not serve, over Modbus TCP too: no reply, and no exception 0B.
    void aLineOfPyModbusModules_data() {
        QTest::addColumn<bool>("rtu");
        QTest::addColumn<QString>("format");
        QTest::newRow("rtu over tcp, text") << true << "text";
        QTest::newRow("rtu over tcp, json") << true << "json";
        QTest::newRow("modbus tcp, text") << false << "text";
        QTest::newRow("modbus tcp, json") << false << "json";
    }
    void aLineOfPyModbusModules() {
        QFETCH(bool, rtu);
        QFETCH(QString, format);
        const QString absent = QStringLiteral("no reply within 500 ms"); // the wait through a gateway
        if (!PyModbusPresent()) QSKIP("pymodbus is not installed (python3-pymodbus)");
        PyModbusServer server;
        QVERIFY2(server.Start(rtu, QStringLiteral("1,2")), qPrintable(server.Errors()));
        const QString port =
            QStringLiteral("%1://127.0.0.1:%2").arg(rtu ? "tcp" : "mbtcp").arg(server.Port());
        const CliResult r = Cli(port, {"--address", "1,2,3", "--format", format, "read", "temps", "id"});
        // One station without a reply is enough for exit code 1, though the other two were read in
        // full.
        QVERIFY2(r.code == 1, qPrintable(r.Text()));
        // One line for each item that failed. Both places marked %1 are filled by the single arg()
        // call.
        QCOMPARE(r.err,
                 QStringLiteral("tk86-cli: station 3: temps: %1\ntk86-cli: station 3: id: %1\n").arg(absent));
        if (format == QLatin1String("text")) {
            // A sensor fault is not a failed read: station 2 shows its CH3 as an error and still
            // ends with "outcome ok". Station 3 keeps its rows, with "-" for each value.
            QCOMPARE(r.out, QStringLiteral(
                                "station 1\nCH1 23.5\nCH2 25.3\nCH3 350.7\nCH4 249.5\nid 4660\noutcome ok\n"
                                "station 2\nCH1 -10.5\nCH2 100\nCH3 错误\nCH4 451.2\nid 48879\noutcome ok\n"
                                "station 3\nCH1 -\nCH2 -\nCH3 -\nCH4 -\nid -\noutcome %1\n")
                                .arg(absent));
            return;
        }
        QJsonParseError error;
        // One object per station, in the order given to --address, which is what the fixed indexes
        // below rely on.
        const QJsonArray a = QJsonDocument::fromJson(r.out.toUtf8(), &error).array();
        QVERIFY2(error.error == QJsonParseError::NoError && a.size() == 3, qPrintable(r.Text()));
        const QJsonObject one = a.at(0).toObject(), two = a.at(1).toObject(), three = a.at(2).toObject();
        QCOMPARE(one.value("station").toInt(), 1);
        QCOMPARE(one.value("CH1").toDouble(), 23.5);
        QCOMPARE(one.value("CH4").toDouble(), 249.5);
        QCOMPARE(one.value("id").toInt(), 4660);
        QCOMPARE(one.value("outcome").toString(), QStringLiteral("ok"));
        QCOMPARE(two.value("station").toInt(), 2);
        QCOMPARE(two.value("CH1").toDouble(), -10.5);
        QCOMPARE(two.value("CH2").toDouble(), 100.0);
        // The faulty channel is null, never a number that could pass for a temperature, and its
        // cause stands under "reasons".
        QVERIFY(two.value("CH3").isNull());
        QCOMPARE(two.value("reasons").toObject().value("CH3").toString(),
                 QStringLiteral("channel error (-2048)"));
        QCOMPARE(two.value("CH4").toDouble(), 451.2);
        QCOMPARE(two.value("id").toInt(), 48879);
        QCOMPARE(two.value("outcome").toString(), QStringLiteral("ok"));
        QCOMPARE(three.value("station").toInt(), 3);
        QVERIFY(three.value("CH1").isNull() && three.value("id").isNull());
        QCOMPARE(three.value("outcome").toString(), absent);
    }

    // What a Modbus TCP gateway sends back after "read id" (unit 1, 03 00 21 00 01), as the program
    // tells it: as on a line.
    void modbusTcpRepliesToldAsOnALine_data() {
        QTest::addColumn<QByteArray>("reply"); // unit id and PDU; the gateway adds the header
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("told");
        QTest::newRow("the answer") << Bytes("01 03 02 BE EF") << 0 << "";
        // An empty reply tells the played gateway to send nothing at all.
        QTest::newRow("nothing") << QByteArray() << 1 << "no reply within 300 ms";
        QTest::newRow("another unit") << Bytes("07 03 02 BE EF") << 1 << "reply from station 7";
        QTest::newRow("another function") << Bytes("01 04 02 BE EF") << 1 << "wrong function 04";
        // The lengths told are those of an RTU frame with its two CRC bytes, though none travel
        // here: the 4 bytes sent count as 6, and the 5 of a right answer as 7.
        QTest::newRow("too short") << Bytes("01 03 01 BE") << 1 << "wrong reply length (6 bytes, 7 expected)";
        // 83 is function 03 with the high bit set, which marks an exception. Exceptions give exit
        // code 4, while the faulty or absent replies above give 1.
        QTest::newRow("the gateway's exception 0B")
            << Bytes("01 83 0B") << 4 << "exception 0B: gateway target device failed to respond";
        QTest::newRow("exception 55") << Bytes("01 83 55") << 4 << "exception 55";
    }
    void modbusTcpRepliesToldAsOnALine() {
        QFETCH(QByteArray, reply);
        QFETCH(int, code);
        QFETCH(QString, told);
        QByteArray heard;
        PlayedGateway gateway([&](int client, const QByteArray& request) {
            heard = request;
            // With nothing to send, the connection is still kept open by the true below, so the
            // program meets silence and not a closed connection.
            if (!reply.isEmpty()) SendAll(client, Adu(request, reply));
            return true;
        });
        const CliResult r = Cli(QStringLiteral("mbtcp://127.0.0.1:%1").arg(gateway.Port()),
                                {"--timeout", "300", "read", "id"});
        // The first two bytes are the transaction id, which the program is free to choose. Length
        // 00 06 covers the unit id and the five bytes of the read request.
        QCOMPARE(heard.mid(2).toHex(' '), QByteArray("00 00 00 06 01 03 00 21 00 01"));
        QVERIFY2(r.code == code, qPrintable(r.Text()));
        if (told.isEmpty())
            QCOMPARE(r.out, QStringLiteral("id 48879\n"));
        else
            QVERIFY2(r.err.contains(QStringLiteral("id: ") + told + '\n'), qPrintable(r.Text()));
    }

    // A gateway whose network cuts each reply of tk86-sim's in two, the pieces 30 ms apart: one reply each.
    void aReplyInTwoPiecesIsOneReply_data() {
        QTest::addColumn<QString>("mode");
        // A negative value counts from the end: -1 parts the two CRC bytes, whatever the length of
        // the reply.
        QTest::addColumn<int>("cut"); // where the reply is cut
        QTest::newRow("rtu over tcp, in the data") << "--tcp" << 5;
        QTest::newRow("rtu over tcp, in the trailer") << "--tcp" << -1;
        // After 4 bytes the length field has not arrived yet, so the reader cannot know how much
        // is to come.
        QTest::newRow("modbus tcp, in the header") << "--mbtcp" << 4;
        // The header, function and byte count take 9 bytes, so a cut at 10 falls after the first
        // data byte. The shortest reply, one register, has 11 bytes and can still be cut there.
        QTest::newRow("modbus tcp, in the data") << "--mbtcp" << 10;
    }
    void aReplyInTwoPiecesIsOneReply() {
        QFETCH(QString, mode);
        QFETCH(int, cut);
        tk86::SimProcess sim;
        QVERIFY(sim.Start({mode, QStringLiteral("127.0.0.1:0")}));
        // One connection to the simulator serves the whole test, and the played gateway relays
        // over it. The port is what follows the last colon of the entry.
        const int upstream = ConnectTo(sim.DevicePath().section(QLatin1Char(':'), -1).toUShort());
        QVERIFY(upstream >= 0);
        std::atomic<int> cutReplies{0};
        PlayedGateway gateway([&](int client, const QByteArray& request) {
            SendAll(upstream, request);
            // Reads the simulator's reply whole before cutting it: up to 2 s for the first byte,
            // then 20 ms of quiet.
            const QByteArray reply = Collect(upstream, 2000);
            const qsizetype at = cut < 0 ? reply.size() + cut : cut;
            // Both pieces must hold something. A reply too short to cut, or none, closes the
            // connection, so the command cannot succeed without the cut having been made.
            if (at <= 0 || at >= reply.size()) return false;
            SendAll(client, reply.left(at));
            // The pause keeps the pieces apart; sent back to back, they could reach the program in
            // a single read.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            SendAll(client, reply.mid(at));
            ++cutReplies;
            return true;
        });
        const QString port = QStringLiteral("%1://127.0.0.1:%2")
                                 .arg(mode == QLatin1String("--tcp") ? "tcp" : "mbtcp")
                                 .arg(gateway.Port());
        const CliResult r = Cli(port, {"read", "temps", "id", "line"});
        ::close(upstream);
        QVERIFY2(r.code == 0, qPrintable(r.Text()));
        QVERIFY2(r.err.isEmpty(), qPrintable(r.Text()));
        // Four channels and the id make five lines, which leaves three for "line".
        QCOMPARE(r.out.count(QLatin1Char('\n')), 8);
        // Shows that no request got past the relay without its reply being cut.
        QCOMPARE(cutReplies.load(), gateway.Requests());
    }

    // The gateway ends the connection after three bytes of a reply: told, and no further request.
    void aConnectionDroppedMidReply_data() {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("rtu over tcp") << "tcp" << Bytes("01 03 08");
        // The header announces 0B, 11 bytes: unit id, function, byte count and 8 data bytes. Only
        // 3 of them follow, so the message says "3 bytes" for both schemes, the header left out.
        QTest::newRow("modbus tcp") << "mbtcp" << Bytes("00 01 00 00 00 0B 01 03 08");
    }
    void aConnectionDroppedMidReply() {
        QFETCH(QString, scheme);
        QFETCH(QByteArray, sent);
        PlayedGateway gateway([&](int client, const QByteArray&) {
            SendAll(client, sent);
            // False makes Serve() close the connection right after the three bytes.
            return false;
        });
        // Two retries are allowed and a second item is asked for, so either could lead to another
        // request if the loss did not end the exchange.
        const CliResult r = Cli(QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(gateway.Port()),
                                {"--retries", "2", "read", "temps", "id"});
        QVERIFY2(r.code == 3, qPrintable(r.Text()));
        QVERIFY2(
            r.err.contains(QStringLiteral("temps: connection lost after 3 bytes: the gateway closed it\n")),
            qPrintable(r.Text()));
        // For the second item there is no byte count, as the connection was already gone when its
        // turn came.
        QVERIFY2(r.err.contains(QStringLiteral("id: connection lost: the gateway closed it\n")),
                 qPrintable(r.Text()));
        QCOMPARE(gateway.Requests(), 1);
    }

    void aRefusedConnection_data() {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QStringList>("command");
        QTest::newRow("rtu over tcp") << "tcp" << QStringList{"read"};
        QTest::newRow("modbus tcp") << "mbtcp" << QStringList{"read"};
        QTest::newRow("a scan") << "tcp" << QStringList{"scan", "--addresses", "1-2"};
        QTest::newRow("profile apply") << "mbtcp" << QStringList{"profile", "apply", "PROFILE"};
    }
    void aRefusedConnection() {
        QFETCH(QString, scheme);
        QFETCH(QStringList, command);
        // Puts the real path where the row says PROFILE. The match is case-sensitive, so the
        // command word "profile" stays as it is.
        command.replaceInStrings(QStringLiteral("PROFILE"), ProfileFile());
        const QString port = QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(FreePort());
        const CliResult r = Cli(port, command);
        // A read, a scan and a profile command all report a refused connection with the same exit
        // code, 3.
        QVERIFY2(r.code == 3, qPrintable(r.Text()));
        QVERIFY2(r.err.contains(QStringLiteral("cannot connect to %1: connection refused").arg(port)),
                 qPrintable(r.Text()));
    }

    // A gateway that takes no more connections: the connection is given up on after 3 s.
    void aConnectionNotAnswered() {
        // A listening socket whose queue of connections not yet taken is full drops every further SYN.
        const int full = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        // Linux still queues one connection with a backlog of 0, so the queue has to be filled
        // before it turns others away.
        QVERIFY(::bind(full, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(full, 0) == 0 &&
                ::getsockname(full, reinterpret_cast<sockaddr*>(&a), &size) == 0);
        const quint16 port = ntohs(a.sin_port);
        std::vector<int> queued;
        // Four attempts are more than the queue holds. The sockets are non-blocking, as connect()
        // would otherwise hang here on the first one that gets no answer.
        for (int i = 0; i < 4; ++i) {
            const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
            queued.push_back(c);
        }
        QElapsedTimer t;
        t.start();
        const CliResult r = Cli(QStringLiteral("tcp://127.0.0.1:%1").arg(port), {"read", "id"});
        // Taken before the sockets are closed, so that only the run of the program is measured.
        const qint64 ms = t.elapsed();
        for (int c : queued)
            ::close(c);
        ::close(full);
        QVERIFY2(r.code == 3, qPrintable(r.Text()));
        QVERIFY2(r.err.contains(QStringLiteral("no answer within 3 s (timed out)")), qPrintable(r.Text()));
        // The lower bound shows that the program did wait, with a little room for timers. The
        // upper one shows that it did not fall back on the system's own connect timeout, which on
        // Linux is by default over two minutes.
        QVERIFY2(ms >= 2900 && ms < 15000, qPrintable(QString::number(ms)));
    }

    // A gateway holds its line: the line options are refused before anything connects (a gateway that
    // is not there would make it exit 3).
    void lineOptionsRefusedForAGateway_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("ports"); // TK86_PORTS
        QTest::addColumn<QString>("told");
        // Nothing listens on this port, so exit code 2 in the test also shows that the refusal
        // came before any attempt to connect.
        const QString port = QStringLiteral("tcp://127.0.0.1:%1").arg(FreePort());
        QTest::newRow("--baud") << QStringList{"--port", port, "--baud", "19200", "read"} << QString()
                                << QStringLiteral("--baud does not apply to %1: the gateway holds").arg(port);
        // No --port here: the gateway comes from the environment, and the option must be refused
        // all the same.
        QTest::newRow("--parity, the port from TK86_PORTS")
            << QStringList{"--parity", "even", "read"} << port
            << QStringLiteral("--parity does not apply to %1").arg(port);
        QTest::newRow("a scan's --rates")
            << QStringList{"--port", port, "scan", "--rates", "9600"} << QString()
            << QStringLiteral("; a scan through a gateway walks the addresses only");
        // 99999 is beyond 65535, the highest TCP port, so the entry itself is turned down.
        QTest::newRow("not a gateway entry") << QStringList{"--port", "mbtcp://127.0.0.1:99999", "read"}
                                             << QString() << QStringLiteral("is no gateway");
    }
    void lineOptionsRefusedForAGateway() {
        QFETCH(QStringList, args);
        QFETCH(QString, ports);
        QFETCH(QString, told);
        QProcessEnvironment env;
        if (!ports.isEmpty()) env.insert(QStringLiteral("TK86_PORTS"), ports);
        // Called directly and not through Cli(), which would add a --port of its own and spoil the
        // row that takes it from TK86_PORTS.
        const CliResult r = tests::RunCli(args, config_.path(), 60000, env);
        QVERIFY2(r.code == 2, qPrintable(r.Text()));
        QVERIFY2(r.err.contains(told), qPrintable(r.Text()));
    }

    // A Modbus TCP gateway answers 0B for a station that did not answer it: the scan counts no module there.
    void aScanSkipsTheGatewaysOwnAnswers() {
        PlayedGateway gateway([&](int client, const QByteArray& request) {
            // The unit id follows the transaction id, protocol id and length, two bytes each, so
            // it is byte 6. Anything shorter gives 0 and gets no reply.
            const char unit = request.size() > 6 ? request[6] : 0;
            // Address 1 is a module whose id is 00 2A, 42 in decimal. Address 2 gets the gateway's
            // own exception, and address 3 gets silence until the 100 ms run out.
            if (unit == 1) SendAll(client, Adu(request, Bytes("01 03 02 00 2A")));
            if (unit == 2) SendAll(client, Adu(request, QByteArray(1, unit) + Bytes("83 0B")));
            return true;
        });
        const QString port = QStringLiteral("mbtcp://127.0.0.1:%1").arg(gateway.Port());
        const CliResult r = Cli(port, {"scan", "--addresses", "1-3", "--timeout", "100"});
        QVERIFY2(r.code == 0, qPrintable(r.Text()));
        // Only address 1 is listed. The text format shows "-" for the baud rate where the CSV of
        // the earlier test leaves the column empty.
        QCOMPARE(r.out, QStringLiteral("port %1 baud - address 1 id 42\n").arg(port));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestCliGateway)
#include "test_cli_gateway.moc"
