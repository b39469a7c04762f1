// SPDX-License-Identifier: GPL-3.0-or-later
// tk86-cli's command line: what each accepted line asks for, and every refusal with its message.
#include "cli/args.h"
#include "device/stationlist.h"

#include <QtTest>

using namespace tk86::cli;

// Drives ParseArguments from tables of argument lists and looks only at the ParseResult: an
// invocation when the line is accepted, an error text when it is refused. The accepted rows name
// just the fields they care about, and the test turns the whole Invocation into text to compare
// them. The refused rows ask for a fragment of the message, so wording around it may change
// freely. No process is started and no port is opened. Declaring Command as a metatype is what
// lets a row carry it as a column.
Q_DECLARE_METATYPE(tk86::cli::Command)

class TestCliArgs : public QObject {
    Q_OBJECT
private slots:
    // A field that a row's summary leaves out is not checked, so a new default needs adding to the
    // "defaults" row to be covered.
    void accepted_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<Command>("command");
        // A value here cannot contain a space, because accepted() cuts the summary at spaces; an
        // empty value is written as a bare "port=".
        QTest::addColumn<QString>("summary"); // the fields the row is about, as "name=value ..."
        // The parser leaves the port empty and the timeout unset ("-") instead of filling in a
        // value, so later code can tell "not given" from a number.
        QTest::newRow("defaults")
            << QStringList{"read"} << Command::Read
            << "port= baud=9600 stop=1 parity=N address=1 timeout=- retries=0 format=text";
        // Every value differs from its default (19200 not 9600, E not N, 247 not 1, and so on), so
        // an option that was read but dropped would show up here.
        QTest::newRow("every line option")
            << QStringList{"--port",    "/dev/ttyUSB0", "--baud",    "19200",     "--stop",
                           "2",         "--parity",     "even",      "--address", "247",
                           "--timeout", "50",           "--retries", "3",         "--format",
                           "json",      "read"}
            << Command::Read
            << "port=/dev/ttyUSB0 baud=19200 stop=2 parity=E address=247 timeout=50 retries=3 format=json";
        // Options may follow the positional arguments, in either the "--format=csv" or the
        // "--parity ODD" form, and the parity word is taken in any case.
        QTest::newRow("options after the command")
            << QStringList{"read", "temps", "--format=csv", "--parity", "ODD"} << Command::Read
            << "items=temps format=csv parity=O";
        // Every station the window reaches, those Modbus reserves included.
        QTest::newRow("address 255") << QStringList{"--address", "255", "read"} << Command::Read
                                     << "address=255";
        // The top of the station range must be asked for by name, as the default scan stops at
        // 247.
        QTest::newRow("scan up to 255")
            << QStringList{"scan", "--addresses", "248-255"} << Command::Scan << "addresses=248-255";
        // 56000 has to stay in the list of rates while 43000 stays out; refused_data holds the
        // other half of this pair.
        QTest::newRow("56000 is a rate")
            << QStringList{"--baud", "56000", "read"} << Command::Read << "baud=56000";
        QTest::newRow("read groups") << QStringList{"read", "temps", "line"} << Command::Read
                                     << "items=temps,line";
        // The minus sign sits inside a positional argument, so it must not be taken for the start
        // of an option, and the item keeps its own '='.
        QTest::newRow("set keeps negative values")
            << QStringList{"set", "offset1=-0.5", "type2=K"} << Command::Set << "items=offset1=-0.5,type2=K";
        // --broadcast alone moves the address from its default 1 to 0.
        QTest::newRow("broadcast set")
            << QStringList{"--broadcast", "set", "offset1=1"} << Command::Set << "address=0 broadcast=1";
        // Naming address 0 is fine once --broadcast is there too; the same address without it is
        // refused.
        QTest::newRow("broadcast with address 0") << QStringList{"--address", "0", "--broadcast", "restart"}
                                                  << Command::Restart << "address=0 broadcast=1";
        // The code is stored as a number and accepted() prints it as upper-case hex, so "a55a"
        // comes back as A55A.
        QTest::newRow("restart code")
            << QStringList{"restart", "--restart-code", "a55a"} << Command::Restart << "code=A55A";
        QTest::newRow("scan defaults")
            << QStringList{"scan"} << Command::Scan
            << "ports= rates=300,600,1200,2400,4800,9600,19200,38400,56000,57600,115200 "
               "addresses=1-247";
        QTest::newRow("scan narrowed")
            << QStringList{"scan", "--ports", "/dev/a,/dev/b", "--rates", "9600,19200", "--addresses", "3-7"}
            << Command::Scan << "ports=/dev/a,/dev/b rates=9600,19200 addresses=3-7";
        QTest::newRow("scan one address")
            << QStringList{"scan", "--addresses", "9"} << Command::Scan << "addresses=9";
        // The order given is the order asked: 9 stays in front of 1-3 and is not sorted behind it.
        QTest::newRow("scan a list, in its order")
            << QStringList{"scan", "--addresses", "9,1-3,200"} << Command::Scan << "addresses=9,1-3,200";
        // One station list for every command that asks modules.
        QTest::newRow("one station") << QStringList{"--address", "7", "read"} << Command::Read
                                     << "address=7 stations=7";
        // The single address is the first station of the list, here 1. StationListText joins
        // neighbours into a range, which is why "1,2" is expected as "1-2".
        QTest::newRow("a list for read")
            << QStringList{"--address", "1,2,5-8", "read"} << Command::Read << "address=1 stations=1-2,5-8";
        // The first station given wins, not the smallest: for "3,1" the address is 3, and the
        // descending pair is not folded into a range.
        QTest::newRow("a list for watch")
            << QStringList{"watch", "--address", "3,1"} << Command::Watch << "address=3 stations=3,1";
        QTest::newRow("a list for set")
            << QStringList{"--address", "4-6", "set", "offset1=1"} << Command::Set << "stations=4-6";
        QTest::newRow("a list for restart")
            << QStringList{"--address", "2,9", "restart"} << Command::Restart << "stations=2,9";
        // Applying a profile may go to several modules, whereas saving one from a list is refused.
        QTest::newRow("a list for profile apply")
            << QStringList{"--address", "1-3", "profile", "apply", "a.json"} << Command::ProfileApply
            << "stations=1-3";
        // The station list holds the single entry 0, not the default station 1.
        QTest::newRow("broadcast is no list")
            << QStringList{"--broadcast", "restart"} << Command::Restart << "address=0 stations=0";
        // The interval is in seconds and may be a fraction; the lower limit is tested in
        // refused_data.
        QTest::newRow("watch") << QStringList{"watch", "--every", "0.5", "--count", "10"} << Command::Watch
                               << "every=0.5 count=10";
        QTest::newRow("profile save") << QStringList{"profile", "save", "a.json", "--with-address"}
                                      << Command::ProfileSave << "file=a.json withAddress=1";
        QTest::newRow("profile apply dry") << QStringList{"profile", "apply", "a.json", "--dry-run"}
                                           << Command::ProfileApply << "file=a.json dryRun=1";
        // --help takes over even when a valid command stands before it. The empty summary means
        // that only the command is compared.
        QTest::newRow("help wins") << QStringList{"read", "--help"} << Command::Help << "";
        QTest::newRow("-h") << QStringList{"-h"} << Command::Help << "";
        QTest::newRow("version") << QStringList{"--version"} << Command::Version << "";
        QTest::newRow("-v") << QStringList{"-v"} << Command::Version << "";
    }
    void accepted() {
        QFETCH(QStringList, args);
        QFETCH(Command, command);
        QFETCH(QString, summary);
        // The list starts with the first argument after the program's name, as in the rows above.
        const ParseResult r = ParseArguments(args);
        // This check has to come before the reference below, which dereferences the optional; on
        // failure it prints the parser's own message.
        QVERIFY2(r.invocation, qPrintable(r.error));
        const Invocation& i = *r.invocation;
        QCOMPARE(i.command, command);
        QStringList rates;
        for (int rate : i.scanRates)
            rates << QString::number(rate);
        // Unset optionals become "-" and flags become 0 or 1, so one string comparison serves
        // every type of field. A new Invocation field needs an entry here before a row can name
        // it.
        const QMap<QString, QString> fields{
            {"port", i.port},
            {"baud", QString::number(i.baud)},
            {"stop", QString::number(i.stopBits)},
            {"parity", QString(QChar(i.parity))},
            {"address", QString::number(i.address)},
            {"broadcast", QString::number(i.broadcast)},
            {"timeout", i.timeoutMs ? QString::number(*i.timeoutMs) : "-"},
            {"retries", QString::number(i.retries)},
            {"format", i.format == Format::Text   ? "text"
                       : i.format == Format::Json ? "json"
                                                  : "csv"},
            {"items", i.items.join(',')},
            {"code", i.restartCode ? QString::number(*i.restartCode, 16).toUpper() : "-"},
            {"ports", i.scanPorts.join(',')},
            {"rates", rates.join(',')},
            {"addresses", QString::fromStdString(tk86::StationListText(i.scanAddresses))},
            {"stations", QString::fromStdString(tk86::StationListText(i.stations))},
            {"every", QString::number(i.everySeconds)},
            {"count", QString::number(i.count)},
            {"file", i.file},
            {"withAddress", QString::number(i.withAddress)},
            {"dryRun", QString::number(i.dryRun)},
        };
        // "items=offset1=-0.5,type2=K" is cut at its first '=' only: the name is "items" and the
        // value is "offset1=-0.5,type2=K".
        for (const QString& pair : summary.split(' ', Qt::SkipEmptyParts)) {
            const QString name = pair.section('=', 0, 0), value = pair.section('=', 1);
            // Without this a misspelt name would yield an empty string from value(), and a row
            // expecting an empty value would pass unnoticed.
            QVERIFY2(fields.contains(name), qPrintable(name));
            QCOMPARE(fields.value(name), value);
        }
    }

    // Each command takes only the options that change what it does; scan keeps to the port it is
    // given, as it keeps to the ports of --ports.
    void optionsEachCommandTakes_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("outcome"); // "ports=..." when accepted, else a part of the error
        // For scan, --port ends up in the same list as --ports, so the scan has one place to look.
        QTest::newRow("scan --port") << QStringList{"scan", "--port", "/dev/a"} << "ports=/dev/a";
        // A port number is kept as written; turning COM2 into a device is not the parser's work.
        QTest::newRow("scan --port COMn") << QStringList{"--port", "COM2", "scan"} << "ports=COM2";
        QTest::newRow("scan --ports")
            << QStringList{"scan", "--ports", "/dev/a,/dev/b"} << "ports=/dev/a,/dev/b";
        // An empty list is accepted and stands for no restriction; the end-to-end scan test shows
        // it covering the whole port map.
        QTest::newRow("scan without either") << QStringList{"scan"} << "ports=";
        QTest::newRow("scan --port and --ports")
            << QStringList{"scan", "--port", "/dev/a", "--ports", "/dev/b"} << "--port or --ports, not both";
        // The message also points to the option that scan does take, since --baud and --rates are
        // easily confused.
        QTest::newRow("scan --baud") << QStringList{"scan", "--baud", "9600"}
                                     << "--baud does not go with scan (it takes --rates)";
        QTest::newRow("scan --address") << QStringList{"--address", "3", "scan"}
                                        << "--address does not go with scan (it takes --addresses)";
        QTest::newRow("watch --dry-run")
            << QStringList{"watch", "--dry-run"} << "--dry-run does not go with watch";
        // The message must name both words of the command, "profile save", because --dry-run is
        // accepted for "profile apply".
        QTest::newRow("save --dry-run")
            << QStringList{"profile", "save", "a", "--dry-run"} << "--dry-run does not go with profile save";
        QTest::newRow("read --ports")
            << QStringList{"read", "--ports", "/dev/a"} << "--ports does not go with read";
    }
    void optionsEachCommandTakes() {
        QFETCH(QStringList, args);
        QFETCH(QString, outcome);
        const ParseResult r = ParseArguments(args);
        // The prefix decides which way the row goes; mid(6) drops the six characters of "ports="
        // and leaves the expected list, which may be empty.
        if (outcome.startsWith("ports=")) {
            QVERIFY2(r.invocation, qPrintable(r.error));
            QCOMPARE(r.invocation->scanPorts.join(','), outcome.mid(6));
        } else {
            QVERIFY(!r.invocation);
            QVERIFY2(r.error.contains(outcome), qPrintable(r.error));
        }
    }

    // Each row breaks one rule, so that the fragment it expects can only be explained by that
    // rule.
    void refused_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message"); // a part of the error
        QTest::newRow("nothing") << QStringList{} << "no command given";
        QTest::newRow("unknown command") << QStringList{"get"} << "unknown command 'get'";
        // Only the option's name is expected, which leaves the sentence around it open.
        QTest::newRow("unknown option") << QStringList{"--speed", "9600", "read"} << "speed";
        QTest::newRow("option without value") << QStringList{"read", "--port"} << "port";
        QTest::newRow("baud not a rate") << QStringList{"--baud", "9601", "read"} << "--baud wants";
        QTest::newRow("baud 43000") << QStringList{"--baud", "43000", "read"} << "--baud wants";
        // This is the PC's side of the line, which takes 1 or 2; the module's own stop setting
        // does accept 1.5 through "set stop=1.5".
        QTest::newRow("stop 1.5 on the PC") << QStringList{"--stop", "1.5", "read"} << "--stop wants 1 or 2";
        QTest::newRow("parity mark") << QStringList{"--parity", "mark", "read"} << "--parity wants";
        QTest::newRow("address 256") << QStringList{"--address", "256", "read"} << "--address wants";
        // "-1" must be read as the value of --address and refused as an address, not reported as
        // an unknown option.
        QTest::newRow("address negative") << QStringList{"--address", "-1", "read"} << "--address wants";
        QTest::newRow("address hex") << QStringList{"--address", "0x10", "read"} << "--address wants";
        // Address 0 reaches every module on the line, so it is not enough to type it: --broadcast
        // has to confirm it.
        QTest::newRow("address 0 without broadcast")
            << QStringList{"--address", "0", "set", "offset1=1"} << "give --broadcast";
        QTest::newRow("broadcast with an address")
            << QStringList{"--address", "3", "--broadcast", "restart"} << "--broadcast goes to address 0";
        QTest::newRow("broadcast read")
            << QStringList{"--broadcast", "read"} << "--broadcast does not go with read";
        QTest::newRow("broadcast scan")
            << QStringList{"--broadcast", "scan"} << "--broadcast does not go with scan";
        QTest::newRow("broadcast profile")
            << QStringList{"--broadcast", "profile", "apply", "f"} << "--broadcast does not go with profile";
        QTest::newRow("timeout 0") << QStringList{"--timeout", "0", "read"} << "--timeout wants";
        QTest::newRow("retries 11") << QStringList{"--retries", "11", "read"} << "--retries wants";
        QTest::newRow("format xml") << QStringList{"--format", "xml", "read"} << "--format wants";
        QTest::newRow("set nothing") << QStringList{"set"} << "set wants at least one";
        QTest::newRow("restart argument")
            << QStringList{"restart", "now"} << "restart takes no argument 'now'";
        // The code must be exactly four hex digits: "A55" is one short, and "A5G5" in the next row
        // has the right length but a wrong digit.
        QTest::newRow("restart code short")
            << QStringList{"restart", "--restart-code", "A55"} << "--restart-code";
        QTest::newRow("restart code not hex")
            << QStringList{"restart", "--restart-code", "A5G5"} << "--restart-code";
        QTest::newRow("restart code elsewhere")
            << QStringList{"read", "--restart-code", "A55A"} << "--restart-code does not go with read";
        QTest::newRow("profile alone") << QStringList{"profile"} << "profile wants save FILE or apply FILE";
        QTest::newRow("profile no file") << QStringList{"profile", "save"} << "profile save wants one FILE";
        QTest::newRow("profile two files")
            << QStringList{"profile", "apply", "a", "b"} << "profile apply wants one FILE";
        QTest::newRow("with-address on apply") << QStringList{"profile", "apply", "a", "--with-address"}
                                               << "--with-address does not go with profile";
        QTest::newRow("dry-run on read")
            << QStringList{"read", "--dry-run"} << "--dry-run does not go with read";
        QTest::newRow("rates 43000") << QStringList{"scan", "--rates", "9600,43000"} << "--rates wants";
        // A trailing comma leaves an empty last item, which is refused and not silently dropped.
        QTest::newRow("rates empty item") << QStringList{"scan", "--rates", "9600,"} << "--rates wants";
        QTest::newRow("addresses reversed")
            << QStringList{"scan", "--addresses", "9-3"} << "--addresses wants";
        // A scan needs replies, and nothing replies to the broadcast address, so a range may not
        // start at 0.
        QTest::newRow("addresses 0") << QStringList{"scan", "--addresses", "0-3"} << "--addresses wants";
        QTest::newRow("addresses 256") << QStringList{"scan", "--addresses", "1-256"} << "--addresses wants";
        // Station 3 already lies inside 1-5, so a duplicate is found across a range and a single
        // number. This row fixes nearly the whole message, the cause at its end included.
        QTest::newRow("addresses twice") << QStringList{"scan", "--addresses", "1-5,3"}
                                         << "--addresses wants stations within 1-255 (A-B, or "
                                            "a list such as 1,2,5-8), not '1-5,3': station 3 is "
                                            "given twice";
        QTest::newRow("address list twice")
            << QStringList{"--address", "1,2,1", "read"} << "not '1,2,1': station 1 is given twice";
        QTest::newRow("address list downward")
            << QStringList{"--address", "8-5", "read"} << "the range '8-5' runs downward";
        QTest::newRow("address list with 0")
            << QStringList{"--address", "1,0", "read"} << "broadcast address";
        QTest::newRow("address list empty item")
            << QStringList{"--address", "1,", "read"}
            << "--address wants a station address from 1 to 255 or a list";
        // The message repeats the list as it was typed, so the user sees which option clashes.
        QTest::newRow("broadcast with a list")
            << QStringList{"--address", "1,2", "--broadcast", "set", "offset1=1"}
            << "--broadcast goes to address 0, not --address 1,2";
        // A profile file describes one module, so there is no sensible result for two stations.
        QTest::newRow("profile save from a list")
            << QStringList{"--address", "1,2", "profile", "save", "a.json"}
            << "profile save reads one module: give --address one station, not '1,2'";
        QTest::newRow("ports empty item") << QStringList{"scan", "--ports", "/dev/a,"} << "--ports wants";
        QTest::newRow("every too small") << QStringList{"watch", "--every", "0.01"} << "--every wants";
        QTest::newRow("every not a number") << QStringList{"watch", "--every", "x"} << "--every wants";
        QTest::newRow("count 0") << QStringList{"watch", "--count", "0"} << "--count wants";
        QTest::newRow("count on scan")
            << QStringList{"scan", "--count", "2"} << "--count does not go with scan";
    }
    void refused() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        // A line that is wrongly accepted fails on the next check already, before its empty error
        // text is searched.
        const ParseResult r = ParseArguments(args);
        QVERIFY(!r.invocation);
        QVERIFY2(r.error.contains(message), qPrintable(r.error));
    }
};

// Runs the tests with a core application and so needs no display. The moc file included below is
// required because the Q_OBJECT class lives in this source file.
QTEST_GUILESS_MAIN(TestCliArgs)
#include "test_cli_args.moc"
