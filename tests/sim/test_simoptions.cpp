// SPDX-License-Identifier: GPL-3.0-or-later
// tk86-sim's command line.
#include "sim/options.h"

#include <QtTest>

using namespace tk86::sim;

namespace {
// Turns a table row into the vector ParseOptions takes, beginning with the first option rather
// than a program name.
std::vector<std::string> Args(const QStringList& l) {
    std::vector<std::string> v;
    for (const QString& s : l)
        v.push_back(s.toStdString());
    return v;
}
} // namespace

class TestSimOptions : public QObject {
    Q_OBJECT
private slots:
    void defaults() {
        const ParseResult r = ParseOptions({});
        QCOMPARE(r.outcome, ParseResult::Outcome::Run);
        QCOMPARE(int(r.options.address), 1);
        // Compares the complete settings with a default-built LineSettings, so the parser may not
        // bring line defaults of its own.
        QCOMPARE(r.options.line, LineSettings{});
        // This is a position in the table of rates, not a rate. The rows of accepted_data show the
        // scale: 300 is 0, 19200 is 6 and 115200 is 11.
        QCOMPARE(r.options.line.baudIndex, 5);
        QVERIFY(r.options.link.empty());
        QVERIFY(r.options.faults.Empty());
        QVERIFY(!r.options.verbose);
        for (bool b : r.options.broken)
            QVERIFY(!b);
    }

    // Every row states all five results, including those its option leaves alone, so an option
    // that disturbs another field is noticed.
    void accepted_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("baudIndex");
        QTest::addColumn<int>("stopIndex");
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("brokenMask");
        QTest::newRow("address") << QStringList{"--address", "17"} << 17 << 5 << 0 << "" << 0;
        // 255 is the highest address taken; refused_data has 256. The row also covers the form
        // with an equals sign.
        QTest::newRow("address=") << QStringList{"--address=255"} << 255 << 5 << 0 << "" << 0;
        QTest::newRow("baud") << QStringList{"--baud", "115200"} << 1 << 11 << 0 << "" << 0;
        QTest::newRow("baud 300") << QStringList{"--baud=300"} << 1 << 0 << 0 << "" << 0;
        // stopIndex is not the number of stop bits: two bits give index 2, but one bit gives index
        // 0.
        QTest::newRow("stop 2") << QStringList{"--stop", "2"} << 1 << 5 << 2 << "" << 0;
        QTest::newRow("stop 1") << QStringList{"--stop", "1"} << 1 << 5 << 0 << "" << 0;
        // The space belongs to the path; a value is not split.
        QTest::newRow("link") << QStringList{"--link", "/tmp/x y"} << 1 << 5 << 0 << "/tmp/x y" << 0;
        // Channel n is bit n-1 of the mask, so channels 1 and 4 give 1 + 8 = 9. Repeated --broken
        // options add up, unlike repeated --address ones.
        QTest::newRow("broken twice") << QStringList{"--broken", "1", "--broken=4"} << 1 << 5 << 0 << "" << 9;
        QTest::newRow("all") << QStringList{"--address", "3", "--baud",   "19200",
                                            "--stop",    "2", "--broken", "2"}
                             << 3 << 6 << 2 << "" << 2;
        QTest::newRow("last wins") << QStringList{"--address", "3", "--address", "4"} << 4 << 5 << 0 << ""
                                   << 0;
    }
    void accepted() {
        QFETCH(QStringList, args);
        QFETCH(int, address);
        QFETCH(int, baudIndex);
        QFETCH(int, stopIndex);
        QFETCH(QString, link);
        QFETCH(int, brokenMask);
        const ParseResult r = ParseOptions(Args(args));
        QCOMPARE(r.outcome, ParseResult::Outcome::Run);
        QCOMPARE(int(r.options.address), address);
        QCOMPARE(r.options.line.baudIndex, baudIndex);
        QCOMPARE(r.options.line.stopIndex, stopIndex);
        QCOMPARE(QString::fromStdString(r.options.link), link);
        // Packs the four flags into one number, so a single comparison also catches a channel that
        // is broken without being asked for.
        int mask = 0;
        for (int i = 0; i < 4; ++i)
            mask |= r.options.broken[static_cast<std::size_t>(i)] ? 1 << i : 0;
        QCOMPARE(mask, brokenMask);
    }

    // Each --fault adds to the set, in either spelling of the option. Mute is checked as absent,
    // so a set that claims every fault would fail too.
    void faultsRepeat() {
        const ParseResult r = ParseOptions(Args({"--fault", "slow", "--fault=badcrc", "--verbose"}));
        QCOMPARE(r.outcome, ParseResult::Outcome::Run);
        QVERIFY(r.options.faults.Has(Fault::Slow));
        QVERIFY(r.options.faults.Has(Fault::BadCrc));
        QVERIFY(!r.options.faults.Has(Fault::Mute));
        QVERIFY(r.options.verbose);
    }

    void restartCode() {
        QCOMPARE(ParseOptions(Args({})).options.restartCode, tk86::RestartCode);
        // Four hexadecimal digits without a prefix; small letters are accepted.
        const ParseResult r = ParseOptions(Args({"--restart-code", "3c5a"}));
        QCOMPARE(r.outcome, ParseResult::Outcome::Run);
        QCOMPARE(r.options.restartCode, std::uint16_t(0x3C5A));
    }

    // The transport travels through the table as an int and is cast back to the same type for the
    // comparison.
    void transports_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("transport");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        // With no listening option the host stays empty and the port 0.
        QTest::newRow("terminal") << QStringList{} << int(Transport::Terminal) << "" << 0;
        QTest::newRow("tcp") << QStringList{"--tcp", "127.0.0.1:5020"} << int(Transport::RtuOverTcp)
                             << "127.0.0.1" << 5020;
        // Port 0 is valid: it asks the system for a free port when the socket is bound.
        QTest::newRow("tcp, any free port")
            << QStringList{"--tcp=127.0.0.1:0"} << int(Transport::RtuOverTcp) << "127.0.0.1" << 0;
        // The brackets keep the colons of the address apart from the one before the port. They are
        // not part of the stored host.
        QTest::newRow("mbtcp, IPv6") << QStringList{"--mbtcp", "[::1]:502"} << int(Transport::ModbusTcp)
                                     << "::1" << 502;
        QTest::newRow("mbtcp, a name")
            << QStringList{"--mbtcp", "localhost:1502"} << int(Transport::ModbusTcp) << "localhost" << 1502;
        // The faults a transport takes differ: slow is accepted here over --tcp, but refused_data
        // has it refused with --mbtcp.
        QTest::newRow("tcp with a fault of the stream")
            << QStringList{"--tcp", "127.0.0.1:0", "--fault", "slow"} << int(Transport::RtuOverTcp)
            << "127.0.0.1" << 0;
        QTest::newRow("mbtcp with a fault of a whole reply")
            << QStringList{"--mbtcp", "127.0.0.1:0", "--fault", "mute"} << int(Transport::ModbusTcp)
            << "127.0.0.1" << 0;
    }
    void transports() {
        QFETCH(QStringList, args);
        QFETCH(int, transport);
        QFETCH(QString, host);
        QFETCH(int, port);
        const ParseResult r = ParseOptions(Args(args));
        QCOMPARE(r.outcome, ParseResult::Outcome::Run);
        QCOMPARE(int(r.options.transport), transport);
        QCOMPARE(QString::fromStdString(r.options.listen.host), host);
        QCOMPARE(int(r.options.listen.port), port);
    }

    // The column "mentions" is a part of the error text, mostly the option or the bad value, so
    // the user can see what to correct.
    void refused_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("unknown") << QStringList{"--speed", "9600"} << "--speed";
        QTest::newRow("positional") << QStringList{"9600"} << "9600";
        QTest::newRow("missing value") << QStringList{"--baud"} << "--baud";
        // Address 0 is the Modbus broadcast address, so no module can have it as its own.
        QTest::newRow("address 0") << QStringList{"--address", "0"} << "--address";
        QTest::newRow("address 256") << QStringList{"--address", "256"} << "256";
        QTest::newRow("address text") << QStringList{"--address", "one"} << "one";
        // The whole value must be a number. A conversion that stops at the first other character
        // would take this as 1.
        QTest::newRow("address trailing") << QStringList{"--address", "1x"} << "1x";
        QTest::newRow("address empty") << QStringList{"--address="} << "--address";
        // A rate must be in the table; the nearest entry is not used instead.
        QTest::newRow("baud off table") << QStringList{"--baud", "14400"} << "14400";
        QTest::newRow("stop 1.5") << QStringList{"--stop", "1.5"} << "1.5";
        QTest::newRow("stop 0") << QStringList{"--stop", "0"} << "--stop";
        QTest::newRow("broken 0") << QStringList{"--broken", "0"} << "--broken";
        QTest::newRow("broken 5") << QStringList{"--broken", "5"} << "5";
        // The expected word is not the bad value but a valid fault: the message has to name what
        // could be given.
        QTest::newRow("fault unknown") << QStringList{"--fault", "fire"} << "mute";
        QTest::newRow("link empty") << QStringList{"--link="} << "--link";
        // A switch without a value refuses one, even where it looks like "on".
        QTest::newRow("verbose value") << QStringList{"--verbose=1"} << "--verbose";
        QTest::newRow("restart code short") << QStringList{"--restart-code", "A5"} << "--restart-code";
        QTest::newRow("restart code not hex") << QStringList{"--restart-code=A5XZ"} << "A5XZ";
        QTest::newRow("tcp without port") << QStringList{"--tcp", "127.0.0.1"} << "HOST:PORT";
        // One more than 16 bits hold. Cut down to a port it would become 0, which is valid and
        // means any free port.
        QTest::newRow("tcp port too big") << QStringList{"--tcp", "127.0.0.1:65536"} << "65536";
        QTest::newRow("tcp port text") << QStringList{"--tcp", "127.0.0.1:modbus"} << "modbus";
        QTest::newRow("tcp no host") << QStringList{"--tcp", ":5020"} << ":5020";
        // Without brackets it is not clear where the address ends and the port begins, so the form
        // is refused, not guessed at.
        QTest::newRow("IPv6 without brackets") << QStringList{"--mbtcp", "::1:502"} << "::1:502";
        // The two listening options share one limit: together they may be given once.
        QTest::newRow("tcp and mbtcp")
            << QStringList{"--tcp", "127.0.0.1:0", "--mbtcp", "127.0.0.1:0"} << "once";
        QTest::newRow("tcp with a link")
            << QStringList{"--tcp", "127.0.0.1:0", "--link", "/tmp/x"} << "--link";
        // Modbus TCP frames carry no CRC, so there is none to spoil.
        QTest::newRow("mbtcp with badcrc")
            << QStringList{"--mbtcp", "127.0.0.1:0", "--fault", "badcrc"} << "badcrc";
        // The fault stands before the transport here, so the pair can be judged only when all
        // arguments have been read.
        QTest::newRow("mbtcp with slow")
            << QStringList{"--fault", "slow", "--mbtcp", "127.0.0.1:0"} << "slow";
    }
    void refused() {
        QFETCH(QStringList, args);
        QFETCH(QString, mentions);
        const ParseResult r = ParseOptions(Args(args));
        QCOMPARE(r.outcome, ParseResult::Outcome::Error);
        QVERIFY2(QString::fromStdString(r.error).contains(mentions), r.error.c_str());
    }

    void help_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("--help") << QStringList{"--help"};
        QTest::newRow("-h") << QStringList{"-h"};
        // The unknown option after --help does not turn the result into an error.
        QTest::newRow("help wins over bad") << QStringList{"--help", "--bogus"};
    }
    void help() {
        QFETCH(QStringList, args);
        QCOMPARE(ParseOptions(Args(args)).outcome, ParseResult::Outcome::Help);
    }

    // Keeps the usage text in step with the options: a word missing from it is printed as the
    // failure message.
    void usageNamesEverything() {
        const QString t = QString::fromStdString(UsageText());
        for (const char* word : {"--address", "--baud", "--stop", "--link", "--broken", "--restart-code",
                                 "--fault", "--help", "--tcp", "--mbtcp", "unit id", "exception", "badcrc",
                                 "noise", "flood", "slow", "vanish", "mute", "115200"})
            QVERIFY2(t.contains(word), word);
        QVERIFY(t.contains("parity cannot be checked"));
    }
};

// Runs the slots on a QCoreApplication, so no display is needed. The moc output is included below
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestSimOptions)
#include "test_simoptions.moc"
