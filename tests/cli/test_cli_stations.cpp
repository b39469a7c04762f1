// SPDX-License-Identifier: GPL-3.0-or-later
// tk86-cli given a list of stations, end to end against a tk86-sim line of modules (stations 1, 2
// and 7 on one terminal, CH2 broken on station 2 alone): the lists in each format, a station no
// module answers among good ones, the worst status, set and restart on several, the commissioning
// run of `profile apply`, and one station keeping the plain output.
#include "clirun.h"
#include "codec/hexframe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using tests::CliResult;
using tests::LoggedSim;

namespace {

// Two stations in a row and one apart let the tests use ranges and gaps, and leave numbers such as
// 3 and 9 silent.
const QStringList LineOfThree{"--address", "1,2,7", "--broken", "2:2"};
// A temperature as text and JSON print it; a CSV cell of one.
const QString T = QStringLiteral("-?\\d+(\\.\\d)?");

} // namespace

// Tests that only read share line_, started once in initTestCase. Those that write, need a fault
// or count the requests heard start a LoggedSim of their own, so no test depends on what another
// left in the modules. Output is compared whole where it can be, and by pattern where
// temperatures, ids or times vary.
class TestCliStations : public QObject {
    Q_OBJECT

    QTemporaryDir config_; // XDG_CONFIG_HOME of every run
    // Holds the profile files, and is removed with the test object.
    QTemporaryDir files_;
    LoggedSim line_; // the line for the reads: never written to

    // The short wait keeps silent stations cheap, and its 200 is the number in each "no reply
    // within 200 ms" below; change them together. The port and wait go before the test's own
    // arguments.
    CliResult Cli(const QString& dev, const QStringList& args) {
        return tests::RunCli(QStringList{"--port", dev, "--timeout", "200"} + args, config_.path());
    }
    // Gives the full path for the command line, or an empty string if the file cannot be opened.
    // QFile closes, and so flushes, as the function returns, before the program under test reads
    // the file.
    QString Write(const QString& name, const QByteArray& text) {
        QFile f(files_.filePath(name));
        if (!f.open(QIODevice::WriteOnly)) return {};
        f.write(text);
        return f.fileName();
    }

private slots:
    // Qt Test runs this first and skips all the tests if it fails, so a program that was not built
    // shows up as one clear failure with its path.
    void initTestCase() {
        QVERIFY(config_.isValid() && files_.isValid());
        QVERIFY2(QFileInfo(tests::CliProgram()).isExecutable(), qPrintable(tests::CliProgram()));
        QVERIFY(line_.Start(LineOfThree));
    }

    // Station 3 has no module: its reads fail, the others' are read all the same, in the order given.
    void readsAList_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("pattern"); // the whole output
        const QString none = QStringLiteral("no reply within 200 ms");
        // Both values go in with one arg call. CH2 of station 2 prints 错误 while its outcome stays
        // ok: a broken sensor is a reading, not a failed station.
        QTest::newRow("text") << "text"
                              << QStringLiteral(
                                     "station 7\nCH1 %1\nCH2 %1\nCH3 %1\nCH4 %1\nid \\d+\noutcome ok\n"
                                     "station 3\nCH1 -\nCH2 -\nCH3 -\nCH4 -\nid -\noutcome %2\n"
                                     "station 2\nCH1 %1\nCH2 错误\nCH3 %1\nCH4 %1\nid \\d+\noutcome ok\n"
                                     "station 1\nCH1 %1\nCH2 %1\nCH3 %1\nCH4 %1\nid \\d+\noutcome ok\n")
                                     .arg(T, none);
        // A failed station keeps its row and its column count: five empty cells, then the reason
        // as outcome. The broken channel is an empty cell too, with no reason in this format.
        QTest::newRow("csv") << "csv"
                             << QStringLiteral("station,CH1,CH2,CH3,CH4,id,outcome\n"
                                               "7,%1,%1,%1,%1,\\d+,ok\n"
                                               "3,,,,,,%2\n"
                                               "2,%1,,%1,%1,\\d+,ok\n"
                                               "1,%1,%1,%1,%1,\\d+,ok\n")
                                    .arg(T, none);
        // One object per station, a line each, in an array.
        QTest::newRow("json") << "json" << QStringLiteral("\\[\n(\\{[^\n]*\\},\n){3}\\{[^\n]*\\}\n\\]\n");
    }
    void readsAList() {
        QFETCH(QString, format);
        QFETCH(QString, pattern);
        const CliResult r =
            Cli(line_.Path(), {"--address", "7,3,2,1", "--format", format, "read", "temps", "id"});
        // Station 3 alone makes the status 1, though three of the four stations were read in full.
        QVERIFY2(r.code == 1, qPrintable(r.Text()));
        // The anchors make the pattern cover the whole output, so an extra line or column fails as
        // well.
        QVERIFY2(QRegularExpression("^" + pattern + "$").match(r.out).hasMatch(), qPrintable(r.Text()));
        // Standard error names the station of each failure, and no other.
        QCOMPARE(r.err, QStringLiteral("tk86-cli: station 3: temps: no reply within 200 ms\n"
                                       "tk86-cli: station 3: id: no reply within 200 ms\n"));
        // The pattern for JSON checks just the layout, one object to a line; the values are
        // checked from here on.
        if (format != QLatin1String("json")) return;
        const QJsonArray a = QJsonDocument::fromJson(r.out.toUtf8()).array();
        QCOMPARE(a.size(), 4);
        QList<int> stations;
        for (const QJsonValue& v : a)
            stations << v.toObject().value("station").toInt();
        QCOMPARE(stations, (QList<int>{7, 3, 2, 1}));
        // Places follow the order asked for, 7,3,2,1, so index 2 is station 2 and index 1 is
        // station 3.
        const QJsonObject two = a.at(2).toObject(), three = a.at(1).toObject();
        // A temperature must be a JSON number, not a string, and a missing one null rather than an
        // absent key.
        QVERIFY(two.value("CH1").isDouble() && two.value("CH2").isNull());
        // What text and CSV leave out is kept under "reasons", by the name of the value: here the
        // raw reading that marks the broken channel.
        QCOMPARE(two.value("reasons").toObject().value("CH2").toString(),
                 QStringLiteral("channel error (-2048)"));
        QCOMPARE(two.value("outcome").toString(), QStringLiteral("ok"));
        QVERIFY(three.value("CH1").isNull() && three.value("id").isNull());
        QCOMPARE(three.value("outcome").toString(), QStringLiteral("no reply within 200 ms"));
        QCOMPARE(three.value("reasons").toObject().value("id").toString(),
                 QStringLiteral("no reply within 200 ms"));
        // Each module its own ID.
        QVERIFY(a.at(0).toObject().value("id") != a.at(3).toObject().value("id"));
    }

    void helpTellsTheList() {
        const CliResult help = tests::RunCli({"--help"}, config_.path());
        QCOMPARE(help.code, 0);
        // Looks for phrases and not the layout, so the help may be reworded around them; a failure
        // prints the phrase that is missing.
        for (const char* words :
             {"1,2,5-8", "\"station N matches\"", "the order 0, 1, 4", "a station column"})
            QVERIFY2(help.out.contains(words), words);
    }

    // Scripts rely on the output of one station: a list of one prints it, as --address N does.
    void oneStationKeepsThePlainOutput_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("pattern");
        // No station line, no outcome line. The CSV likewise lacks both columns, and the JSON is a
        // bare object instead of an array.
        const QString text = QStringLiteral("CH1 %1\nCH2 错误\nCH3 %1\nCH4 %1\n").arg(T);
        const QString csv = QStringLiteral("CH1,CH2,CH3,CH4\n%1,,%1,%1\n").arg(T);
        const QString json = QStringLiteral("\\{\"CH1\":%1,\"CH2\":null,\"CH3\":%1,\"CH4\":%1,"
                                            "\"reasons\":\\{\"CH2\":\"channel error \\(-2048\\)\"\\}\\}\n")
                                 .arg(T);
        QTest::newRow("text") << "2"
                              << "text" << text;
        // What decides is how many stations the list comes to, not how it is written: 2-2 is one
        // station.
        QTest::newRow("a range of one, text") << "2-2"
                                              << "text" << text;
        QTest::newRow("csv") << "2"
                             << "csv" << csv;
        QTest::newRow("json") << "2"
                              << "json" << json;
        QTest::newRow("a range of one, json") << "2-2"
                                              << "json" << json;
    }
    void oneStationKeepsThePlainOutput() {
        QFETCH(QString, address);
        QFETCH(QString, format);
        QFETCH(QString, pattern);
        const CliResult r = Cli(line_.Path(), {"--address", address, "--format", format, "read", "temps"});
        // A broken channel leaves the status at 0 and standard error empty, as it does in a list.
        QVERIFY2(r.code == 0, qPrintable(r.Text()));
        QVERIFY2(QRegularExpression("^" + pattern + "$").match(r.out).hasMatch(), qPrintable(r.Text()));
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    }

    // The worst outcome of all stations is the status, by the order 0 < 1 < 4: an exception outranks
    // no reply; each station's own is named.
    void theWorstStationDecides() {
        // The modules that exist answer with an exception, and station 3 does not exist, so one
        // run meets both kinds of failure: 1 for the silence, 4 for the exception.
        LoggedSim sim;
        QVERIFY(sim.Start({"--address", "1,2", "--fault", "exception"}));
        const CliResult r = Cli(sim.Path(), {"--address", "3,1", "--format", "csv", "read", "id"});
        QVERIFY2(r.code == 4, qPrintable(r.Text()));
        QCOMPARE(r.out, QStringLiteral("station,id,outcome\n3,,no reply within 200 ms\n"
                                       "1,,exception 02: illegal data address\n"));
    }

    // A reply past the wait is told with the station it came from, also after the last station.
    void aLateReplyIsToldWithItsStation() {
        LoggedSim sim;
        QVERIFY(sim.Start({"--address", "1,2", "--fault", "late"}));
        // Both reads run out of time, hence status 1. Station 2 is the last one asked, so its late
        // reply is heard only if the run goes on listening after its last wait.
        const CliResult r = Cli(sim.Path(), {"--address", "1,2", "read", "id"});
        QVERIFY2(r.code == 1, qPrintable(r.Text()));
        // The multiline option lets ^ match at the start of each line of standard error; the group
        // captures the station.
        const QRegularExpression late("^tk86-cli: station (\\d): a reply came \\d+ ms after the request",
                                      QRegularExpression::MultilineOption);
        QStringList told;
        for (auto m = late.globalMatch(r.err); m.hasNext();)
            told << m.next().captured(1);
        QCOMPARE(told, (QStringList{"1", "2"}));
    }

    void watchesAList() {
        const CliResult r = Cli(
            line_.Path(), {"--address", "1,3,7", "--format", "csv", "watch", "--count", "2", "--every", "1"});
        QVERIFY2(r.code == 1, qPrintable(r.Text()));
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        // A header and two rounds of three stations: 1 + 2 × 3. The silent station keeps its row
        // in each round.
        QCOMPARE(lines.size(), 7);
        QCOMPARE(lines[0], QStringLiteral("time,station,CH1,CH2,CH3,CH4,device_temp,faults"));
        // arg fills the lowest number left, so this call replaces all of the %1 and leaves %2,
        // which good.arg(1) and good.arg(7) fill later. The comma at the end is the empty faults
        // cell.
        const QString good = QStringLiteral("^[-\\d:.T+]+,%2,%1,%1,%1,%1,%1,$").arg(T);
        for (int row : {0, 1}) {
            QVERIFY2(QRegularExpression(good.arg(1)).match(lines[1 + 3 * row]).hasMatch(), qPrintable(r.out));
            // The four channels fail for the same reason and are told as one range; device_temp is
            // told apart, after a semicolon.
            QVERIFY2(
                QRegularExpression("^[-\\d:.T+]+,3,,,,,,CH1-CH4: no reply within 200 ms; device_temp: no "
                                   "reply within 200 ms$")
                    .match(lines[2 + 3 * row])
                    .hasMatch(),
                qPrintable(r.out));
            QVERIFY2(QRegularExpression(good.arg(7)).match(lines[3 + 3 * row]).hasMatch(), qPrintable(r.out));
        }
    }

    void setsAndRestartsAList() {
        LoggedSim sim;
        QVERIFY(sim.Start(LineOfThree));
        // Station 2 is on the line but not in the list, so the read that follows can show that it
        // was left alone.
        const CliResult s = Cli(sim.Path(), {"--address", "1,7", "set", "offset1=2.5", "type4=N"});
        QVERIFY2(s.code == 0, qPrintable(s.Text()));
        QCOMPARE(s.out, QStringLiteral("station 1\noffset1 2.5\ntype4 N\noutcome ok\n"
                                       "station 7\noffset1 2.5\ntype4 N\noutcome ok\n"));
        // Mixes a range with a single number. Station 2 still has 0 for offset1, while 1 and 7
        // have the 2.5 they were sent.
        const CliResult r = Cli(sim.Path(), {"--address", "1-2,7", "--format", "csv", "read", "offsets"});
        QVERIFY2(r.code == 0, qPrintable(r.Text()));
        QCOMPARE(r.out, QStringLiteral("station,offset1,offset2,offset3,offset4,outcome\n"
                                       "1,2.5,0,0,0,ok\n2,0,0,0,0,ok\n7,2.5,0,0,0,ok\n"));
        // No module has address 9: the two before it are restarted and told ok, and the silence
        // makes the status 1.
        const CliResult restart = Cli(sim.Path(), {"--address", "2,7,9", "--format", "json", "restart"});
        QVERIFY2(restart.code == 1, qPrintable(restart.Text()));
        // Keys come in alphabetical order, as QJsonObject keeps them, so the text can be compared
        // exactly. "reasons" appears just where something failed.
        QCOMPARE(restart.out,
                 QStringLiteral("[\n{\"outcome\":\"ok\",\"restart\":\"A55A\",\"station\":2},\n"
                                "{\"outcome\":\"ok\",\"restart\":\"A55A\",\"station\":7},\n"
                                "{\"outcome\":\"no reply within 200 ms\",\"reasons\":{\"restart\":"
                                "\"no reply within 200 ms\"},\"restart\":null,\"station\":9}\n]\n"));
        // Frames for each station, nothing sent.
        const int heard = sim.Heard();
        const CliResult dry = Cli(sim.Path(), {"--address", "1,2", "set", "offset1=1", "--dry-run"});
        QVERIFY2(dry.code == 0, qPrintable(dry.Text()));
        // Builds the expected frames with the codec, so no trailer is written by hand. Offsets go
        // out in tenths: 1 becomes 10, 00 0A, and the two frames differ in station and trailer.
        auto frame = [](const char* text) {
            return QString::fromStdString(tk86::GetHEXString(*tk86::CompleteFrame(text)));
        };
        QCOMPARE(dry.out, QStringLiteral("station 1\noffset1 %1\nstation 2\noffset1 %2\n")
                              .arg(frame("01 06 01 F4 00 0A"), frame("02 06 01 F4 00 0A")));
        // One address for many modules would make them collide: refused, nothing sent.
        const CliResult same = Cli(sim.Path(), {"--address", "1,2", "set", "offset1=1", "address=5"});
        // Status 2 marks a command that is refused, apart from 1 and 4, which tell how the line
        // answered.
        QVERIFY2(same.code == 2, qPrintable(same.Text()));
        // The list typed as 1,2 is told in its short form, 1-2.
        QVERIFY2(same.err.contains("address=5 would give every station of --address 1-2 the one address"),
                 qPrintable(same.err));
        QCOMPARE(sim.Heard(), heard);
    }

    void aBroadcastReachesTheWholeLine() {
        LoggedSim sim;
        QVERIFY(sim.Start(LineOfThree));
        // Success here says little about each module, as a broadcast is not confirmed station by
        // station; the read that follows is what shows the value in all three.
        const CliResult b = Cli(sim.Path(), {"--broadcast", "set", "offset2=-0.5"});
        QVERIFY2(b.code == 0, qPrintable(b.Text()));
        const CliResult r = Cli(sim.Path(), {"--address", "1,2,7", "--format", "csv", "read", "offsets"});
        QVERIFY2(r.code == 0, qPrintable(r.Text()));
        QCOMPARE(r.out, QStringLiteral("station,offset1,offset2,offset3,offset4,outcome\n"
                                       "1,0,-0.5,0,0,ok\n2,0,-0.5,0,0,ok\n7,0,-0.5,0,0,ok\n"));
        // Only the first module answered the broadcast: one reply on the line.
        QCOMPARE(sim.Log().count(QStringLiteral("tk86-sim: sent 01 06 01 F5")), 1);
        // 01 F5 is the register of offset2, one after the 01 F4 of offset1. Station 2 took the
        // value, as read above, without a word on the line.
        QVERIFY(!sim.Log().contains(QStringLiteral("tk86-sim: sent 02 06 01 F5")));
    }

    // Commissioning: one profile written to several modules, each read back and told.
    void profileApplyCommissionsAList_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("output");
        // The types are written first, and their failure ends the work on that station, so it is
        // told once and with 0 writes.
        const QString failed =
            QStringLiteral("types: no reply within 200 ms; the rest of the profile was not written");
        QTest::newRow("text")
            << "text"
            << QStringLiteral("station 1 matches\nstation 3 failed: %1\nstation 7 matches\n").arg(failed);
        // The empty differences cell means "none found" for stations 1 and 7 but "not compared"
        // for 3; error and outcome tell them apart.
        QTest::newRow("csv") << "csv"
                             << QStringLiteral(
                                    "station,applied,writes,differences,error,outcome\n"
                                    "1,FILE,5,,,matches\n3,FILE,0,,%1,failed\n7,FILE,5,,,matches\n")
                                    .arg(failed);
        // JSON does keep the two apart: an empty array after a comparison that found nothing, null
        // where the station never got that far.
        QTest::newRow("json")
            << "json"
            << QStringLiteral(
                   "[\n{\"applied\":\"FILE\",\"differences\":[],\"error\":\"\",\"outcome\":\"matches\","
                   "\"station\":1,"
                   "\"writes\":5},\n{\"applied\":\"FILE\",\"differences\":null,\"error\":\"%1\",\"outcome\":"
                   "\"failed\",\"station\":3,\"writes\":0},\n{\"applied\":\"FILE\",\"differences\":[],"
                   "\"error\":\"\","
                   "\"outcome\":\"matches\",\"station\":7,\"writes\":5}\n]\n")
                   .arg(failed);
    }
    void profileApplyCommissionsAList() {
        QFETCH(QString, format);
        QFETCH(QString, output);
        LoggedSim sim;
        QVERIFY(sim.Start(LineOfThree));
        // Station 2 set up by hand, then copied to 1 and 7 (and to 3, where no module is).
        QCOMPARE(Cli(sim.Path(), {"--address", "2", "set", "type1=K", "offset3=-1.5", "parity=even"}).code,
                 0);
        // The test runs once for each format, and a file name of its own keeps one run from
        // reading another's profile.
        const QString file = files_.filePath("from2-" + format + ".json");
        // This file is taken for a list of stations below, unlike a profile that sets an address,
        // which is refused there.
        const CliResult save = Cli(sim.Path(), {"--address", "2", "profile", "save", file});
        QVERIFY2(save.code == 0, qPrintable(save.Text()));
        const CliResult apply =
            Cli(sim.Path(), {"--address", "1,3,7", "--format", format, "profile", "apply", file});
        // Station 3 fails in the middle of the list, giving status 1, and station 7 after it is
        // still written.
        QVERIFY2(apply.code == 1, qPrintable(apply.Text()));
        // FILE in the expected text stands for the path, known only once the temporary directory
        // exists.
        QCOMPARE(apply.out, QString(output).replace("FILE", file));
        // Reads the modules again in a separate run, so "matches" is not taken on the word of
        // apply itself. The values set by hand on station 2, K, -1.5 and EVEN, must turn up on
        // both.
        const CliResult r =
            Cli(sim.Path(), {"--address", "1,7", "--format", "csv", "read", "types", "offsets", "parity"});
        QCOMPARE(r.out, QStringLiteral(
                            "station,offset1,offset2,offset3,offset4,type1,type2,type3,type4,parity,outcome\n"
                            "1,0,0,-1.5,0,K,PT1000,K,J,EVEN,ok\n7,0,0,-1.5,0,K,PT1000,K,J,EVEN,ok\n"));
    }

    void profileApplyTellsAStationThatDiffers() {
        LoggedSim sim;
        // Modules that answer every write as done and keep nothing of it.
        QVERIFY(sim.Start({"--address", "4,5", "--fault", "forget"}));
        // Only the first channel departs from what these modules hold: they keep PT100 there, and
        // the other types, the offsets and the line settings agree. So just channels[0].type can
        // be reported.
        const QString file = Write("k.json", R"({"format":"tk86-profile","version":1,
            "channels":[{"type":"K","offset":0},{"type":"PT1000","offset":0},{"type":"K","offset":0},
                        {"type":"J","offset":0}],"line":{"baud":9600,"stop":1,"parity":"NONE"}})");
        const CliResult r = Cli(sim.Path(), {"--address", "4,5", "profile", "apply", file});
        // The writes were all acknowledged, so the difference comes from reading back alone, and
        // it counts as a failure with status 1.
        QVERIFY2(r.code == 1, qPrintable(r.Text()));
        QCOMPARE(r.out, QStringLiteral(
                            "station 4 differs: channels[0].type\nstation 5 differs: channels[0].type\n"));
        // Standard output gives the place of the difference; the two values that disagree go to
        // standard error, with the station.
        QVERIFY2(r.err.contains("station 5: channels[0].type differs: the profile has K, the module PT100"),
                 qPrintable(r.err));
    }

    void profileWithAnAddressGoesToOneStation() {
        LoggedSim sim;
        QVERIFY(sim.Start(LineOfThree));
        // The address is the point of this profile: written to stations 1 and 2, it would leave
        // two modules answering at 9.
        const QString file = Write("a.json", R"({"format":"tk86-profile","version":1,
            "channels":[{"type":"K","offset":0},{"type":"K","offset":0},{"type":"K","offset":0},
                        {"type":"K","offset":0}],"line":{"baud":9600,"stop":1,"parity":"NONE"},"address":9})");
        const CliResult r = Cli(sim.Path(), {"--address", "1,2", "profile", "apply", file});
        QVERIFY2(r.code == 2, qPrintable(r.Text()));
        QVERIFY2(
            r.err.contains("sets address 9, which would give every station of --address 1-2 the one address"),
            qPrintable(r.err));
        // The simulator is new, so 0 means that the refusal came before any request, reads
        // included.
        QCOMPARE(sim.Heard(), 0);
    }
};

// Gives the tests a QCoreApplication but no GUI, so they run without a display.
QTEST_GUILESS_MAIN(TestCliStations)
#include "test_cli_stations.moc"
