// SPDX-License-Identifier: GPL-3.0-or-later
// tk86-cli end to end against tk86-sim on pseudo-terminals: every read and set, the restart, profiles
// copied from one module to another, the scan, watch, every exit status, refused input that sends
// nothing, and a read checked against mbpoll, an independent master.
#include "clirun.h"
#include "device/registers.h"
#include "serial/portmap.h"
#include "tests/sim/mbpoll.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

using tests::CliResult;
using tests::LoggedSim;

// Runs tk86-cli as a separate process against simulated modules and judges it by what a caller
// sees: exit status, stdout, stderr and the frames the simulator logged. Tests that change a
// module start a LoggedSim of their own, while plain reads use shared_, which initTestCase starts
// first. Cli() puts --port before the arguments; tests that choose ports themselves call
// tests::RunCli directly. All runs use config_ as their settings folder, so a test that stores a
// restart code there must put the file back. Where nothing may be sent, Heard() is the proof.
class TestCliE2E : public QObject {
    Q_OBJECT

    QTemporaryDir config_; // XDG_CONFIG_HOME of every run
    LoggedSim shared_;     // a module with its start settings and CH2 broken, for the reads

    // The device goes in front of the command, which works because options are accepted on either
    // side of it. The call returns once the process has ended or has been killed after timeoutMs.
    CliResult Cli(const QString& dev, const QStringList& args, const QProcessEnvironment& env = {},
                  int timeoutMs = 60000) {
        return tests::RunCli(QStringList{QStringLiteral("--port"), dev} + args, config_.path(), timeoutMs,
                             env);
    }
    // Writes the settings file anew each time; a null value leaves the RestartCode key out, which
    // is also how tests restore the neutral state.
    void StoreRestartCode(const QString* value) {
        QDir(config_.path()).mkpath(QStringLiteral("tk86"));
        QFile f(config_.filePath(QStringLiteral("tk86/tk86.ini")));
        // Truncating removes the code of an earlier call, so the null case really ends up with no
        // key.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[Config]\nComPort=0\nBaudrate=5\n");
        if (value) f.write("RestartCode=" + value->toUtf8() + "\n");
    }

private slots:
    // A failure here makes QTest skip the other tests, so a missing program or simulator is
    // reported once and not by every row.
    void initTestCase() {
        QVERIFY(config_.isValid());
        QVERIFY2(QFileInfo(tests::CliProgram()).isExecutable(), qPrintable(tests::CliProgram()));
        // The broken second channel is what makes CH2 an error in all the read and watch
        // expectations below.
        QVERIFY(shared_.Start({QStringLiteral("--broken"), QStringLiteral("2")}));
    }

    // Each pattern describes the complete output, so an extra or missing line fails as well as a
    // wrong value.
    void readsEveryGroup_data() {
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QString>("pattern"); // the whole text output
        // Fits a whole number or one with a single decimal: "25" and "-0.5" match, "23.45" does
        // not. The temperatures vary, so only their form is tested.
        const QString t = QStringLiteral("-?\\d+(\\.\\d)?");
        // A channel in error prints a word in place of its number, and the run still ends with
        // status 0.
        QTest::newRow("temps") << QStringList{"temps"}
                               << QStringLiteral("CH1 %1\nCH2 错误\nCH3 %1\nCH4 %1\n").arg(t);
        QTest::newRow("internal") << QStringList{"internal"} << QStringLiteral("internal %1\n").arg(t);
        QTest::newRow("id") << QStringList{"id"} << QStringLiteral("id \\d+\n");
        QTest::newRow("offsets") << QStringList{"offsets"}
                                 << QStringLiteral("offset1 0\noffset2 0\noffset3 0\noffset4 0\n");
        // These are the simulator's start types; the profile tests further down count on the same
        // four.
        QTest::newRow("types") << QStringList{"types"}
                               << QStringLiteral("type1 PT100\ntype2 PT1000\ntype3 K\ntype4 J\n");
        QTest::newRow("address") << QStringList{"address"} << QStringLiteral("address 1\n");
        QTest::newRow("line") << QStringList{"line"} << QStringLiteral("baud 9600\nstop 1.0\nparity NONE\n");
        // Parity is asked for first, yet baud is printed first: the output follows the table's
        // order and not the order of the arguments.
        QTest::newRow("baud stop parity")
            << QStringList{"parity", "baud"} << QStringLiteral("baud 9600\nparity NONE\n");
        QTest::newRow("two groups, table order")
            << QStringList{"address", "id"} << QStringLiteral("id \\d+\naddress 1\n");
        // No group at all means every group. The one arg() call replaces each %1 in the text with
        // the number pattern.
        QTest::newRow("all by default")
            << QStringList{}
            << QStringLiteral("CH1 %1\nCH2 错误\nCH3 %1\nCH4 %1\ninternal %1\nid \\d+\noffset1 0\noffset2 0\n"
                              "offset3 0\noffset4 0\ntype1 PT100\ntype2 PT1000\ntype3 K\ntype4 J\naddress 1\n"
                              "baud 9600\nstop 1.0\nparity NONE\n")
                   .arg(t);
    }
    void readsEveryGroup() {
        QFETCH(QStringList, groups);
        QFETCH(QString, pattern);
        const CliResult r = Cli(shared_.Path(), QStringList{"read"} + groups);
        QVERIFY2(r.code == 0, qPrintable(r.Text()));
        // The anchors turn the search into a comparison of the whole output.
        QVERIFY2(QRegularExpression("^" + pattern + "$").match(r.out).hasMatch(), qPrintable(r.Text()));
    }

    // Checks that the machine-readable formats keep numbers, text and a failed channel apart.
    void readsAsJsonAndCsv() {
        const CliResult j = Cli(shared_.Path(), {"--format", "json", "read"});
        QVERIFY2(j.code == 0, qPrintable(j.Text()));
        const QJsonObject o = QJsonDocument::fromJson(j.out.toUtf8()).object();
        QVERIFY2(o.value("CH1").isDouble() && o.value("CH3").isDouble(), qPrintable(j.out));
        // isNull() holds only for a null that is present; a missing key would give an undefined
        // value and fail here.
        QVERIFY(o.value("CH2").isNull());
        // The null alone does not say why, so the cause stands under "reasons" by the same key,
        // with the raw value -2048.
        QCOMPARE(o.value("reasons").toObject().value("CH2").toString(),
                 QStringLiteral("channel error (-2048)"));
        QCOMPARE(o.value("type3").toString(), QStringLiteral("K"));
        QCOMPARE(o.value("baud").toInt(), 9600);
        QCOMPARE(o.value("stop").toDouble(), 1.0);
        QCOMPARE(o.value("parity").toString(), QStringLiteral("NONE"));
        QCOMPARE(o.value("address").toInt(), 1);
        QCOMPARE(o.value("offset1").toDouble(), 0.0);

        const CliResult c = Cli(shared_.Path(), {"--format", "csv", "read", "temps", "types"});
        QVERIFY2(c.code == 0, qPrintable(c.Text()));
        // Skipping empty parts drops the piece after the final newline, so the count is one
        // heading and one row.
        const QStringList lines = c.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QStringLiteral("CH1,CH2,CH3,CH4,type1,type2,type3,type4"));
        // The two commas in a row are the empty cell of CH2: a failed channel keeps its column, so
        // the later values stay under their headings.
        QVERIFY2(QRegularExpression("^-?[\\d.]+,,-?[\\d.]+,-?[\\d.]+,PT100,PT1000,K,J$")
                     .match(lines[1])
                     .hasMatch(),
                 qPrintable(lines[1]));
    }

    // One row for each settable name, with the limits and spellings that could go wrong.
    void setsEveryName_data() {
        QTest::addColumn<QString>("assignment");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("shown"); // the line the read back shows
        QTest::newRow("offset1 negative") << "offset1=-0.5"
                                          << "offsets"
                                          << "offset1 -0.5";
        // The upper limit: 12.7 is 127 tenths, the largest value accepted. The next row takes the
        // lower limit, -12.8 or -128 tenths.
        QTest::newRow("offset2 top") << "offset2=12.7"
                                     << "offsets"
                                     << "offset2 12.7";
        QTest::newRow("offset3 bottom") << "offset3=-12.8"
                                        << "offsets"
                                        << "offset3 -12.8";
        // A whole offset is printed without a decimal, while stop bits are printed with one
        // ("stop=2" shows as 2.0).
        QTest::newRow("offset4 whole") << "offset4=3"
                                       << "offsets"
                                       << "offset4 3";
        QTest::newRow("type1") << "type1=PT1000"
                               << "types"
                               << "type1 PT1000";
        // The value is accepted in lower case but always shown in the module's own spelling.
        QTest::newRow("type2 any case") << "type2=k"
                                        << "types"
                                        << "type2 K";
        QTest::newRow("type3") << "type3=N"
                               << "types"
                               << "type3 N";
        QTest::newRow("type4") << "type4=B"
                               << "types"
                               << "type4 B";
        // The read that follows still asks station 1 at 9600 baud and gets its answer, because
        // address and line settings take effect only with a restart.
        QTest::newRow("address") << "address=200"
                                 << "address"
                                 << "address 200";
        QTest::newRow("baud") << "baud=115200"
                              << "baud"
                              << "baud 115200";
        QTest::newRow("baud 56000") << "baud=56000"
                                    << "baud"
                                    << "baud 56000";
        QTest::newRow("stop 1.5") << "stop=1.5"
                                  << "stop"
                                  << "stop 1.5";
        QTest::newRow("stop 2") << "stop=2"
                                << "stop"
                                << "stop 2.0";
        QTest::newRow("parity even") << "parity=even"
                                     << "parity"
                                     << "parity EVEN";
        QTest::newRow("parity ODD") << "parity=ODD"
                                    << "parity"
                                    << "parity ODD";
    }
    // A fresh simulator for each row means that every change starts from the same settings and
    // cannot leak into the next row.
    void setsEveryName() {
        QFETCH(QString, assignment);
        QFETCH(QString, group);
        QFETCH(QString, shown);
        LoggedSim sim;
        QVERIFY(sim.Start());
        const CliResult s = Cli(sim.Path(), {"set", assignment});
        QVERIFY2(s.code == 0, qPrintable(s.Text()));
        // set prints the same line that a later read shows, so both commands must format a value
        // alike.
        QCOMPARE(s.out, shown + '\n');
        const CliResult r = Cli(sim.Path(), {"read", group});
        QVERIFY2(r.code == 0, qPrintable(r.Text()));
        // Comparing whole lines keeps "offset4 3" from being found inside a longer line such as
        // "offset4 3.5".
        QVERIFY2(r.out.split('\n').contains(shown), qPrintable(r.Text()));
    }

    // Two settings that lie in different register areas go out in one run.
    void setsSeveralAtOnceAsJson() {
        LoggedSim sim;
        QVERIFY(sim.Start());
        const CliResult s = Cli(sim.Path(), {"--format", "json", "set", "offset1=1.5", "type4=T"});
        QVERIFY2(s.code == 0, qPrintable(s.Text()));
        const QJsonObject o = QJsonDocument::fromJson(s.out.toUtf8()).object();
        QCOMPARE(o.value("offset1").toDouble(), 1.5);
        QCOMPARE(o.value("type4").toString(), QStringLiteral("T"));
        // There is no third frame, so the JSON printed above comes without a read-back of the
        // module.
        QCOMPARE(sim.Heard(), 2); // one write each
    }

    // Settings that concern the line are stored first and become active with the restart; this
    // test follows them through both stages.
    void restartBringsTheNewLine() {
        LoggedSim sim;
        QVERIFY(sim.Start());
        // The three writes go out at the old line and address, and so does the restart after them.
        QCOMPARE(Cli(sim.Path(), {"set", "address=9", "baud=19200", "stop=2"}).code, 0);
        const CliResult r = Cli(sim.Path(), {"restart"});
        QVERIFY2(r.code == 0, qPrintable(r.Text()));
        QCOMPARE(r.out, QStringLiteral("restart A55A\n"));
        // The restart is a write of A55A to register 0025, sent to station 1, since the module
        // does not yet answer as 9.
        QVERIFY(sim.Log().contains("heard 01 06 00 25 A5 5A"));
        // From here the PC side must use the new rate, stop bits and address, or the module does
        // not answer.
        const CliResult after =
            Cli(sim.Path(), {"--address", "9", "--baud", "19200", "--stop", "2", "read", "address"});
        QVERIFY2(after.code == 0, qPrintable(after.Text()));
        QCOMPARE(after.out, QStringLiteral("address 9\n"));
        // The old address and line must now be dead. The short timeout only keeps this expected
        // silence brief.
        QCOMPARE(Cli(sim.Path(), {"--timeout", "200", "read", "id"}).code, 1);
    }

    // The module accepts just A55A here, so the exit status shows which code was sent: 0 for A55A,
    // 4 for a different one.
    void restartCodeFromTheWindowsSetting_data() {
        QTest::addColumn<QString>("stored"); // "<none>": no key
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("warned");
        QTest::newRow("absent: A55A") << "<none>" << QStringList{} << 0 << false;
        QTest::newRow("stored lower case") << "a55a" << QStringList{} << 0 << false;
        // "1234" is a well-formed code, so it is used without a warning and the refusal comes from
        // the module.
        QTest::newRow("stored other code: refused by the module") << "1234" << QStringList{} << 4 << false;
        // An unreadable code does not stop the restart: the default goes out and stderr carries
        // one line about it.
        QTest::newRow("stored bad: default, one line") << "XYZ" << QStringList{} << 0 << true;
        // Five digits are not cut down to the four of the default. The status would be 0 either
        // way, so the warning is what proves the text was rejected.
        QTest::newRow("stored too long: default") << "A55A0" << QStringList{} << 0 << true;
        // The stored 1234 alone would end with status 4, so the 0 shows that the option took
        // precedence.
        QTest::newRow("option over a stored other code")
            << "1234" << QStringList{"--restart-code", "A55A"} << 0 << false;
        QTest::newRow("option other code") << "<none>" << QStringList{"--restart-code", "1234"} << 4 << false;
    }
    void restartCodeFromTheWindowsSetting() {
        QFETCH(QString, stored);
        QFETCH(QStringList, extra);
        QFETCH(int, code);
        QFETCH(bool, warned);
        StoreRestartCode(stored == "<none>" ? nullptr : &stored);
        LoggedSim sim;
        QVERIFY(sim.Start());
        const CliResult r = Cli(sim.Path(), QStringList{"restart"} + extra);
        // The settings go back before the checks, because a failed check returns at once and would
        // leave the code behind for later tests.
        StoreRestartCode(nullptr);
        QVERIFY2(r.code == code, qPrintable(r.Text()));
        // The setting is named on stderr exactly when its stored value was rejected.
        QCOMPARE(r.err.contains("RestartCode"), warned);
        if (warned) QCOMPARE(r.err.count('\n'), 1);
        // The module's answer must reach the user with its number and its meaning.
        if (code == 4) QVERIFY2(r.err.contains("exception 03: illegal data value"), qPrintable(r.err));
    }

    // The window's settings file as a user may leave it: the restart code is read as the window
    // reads it, and a file that is no file is refused, never waited on.
    void restartCodeFromAnOddSettingsFile_data() {
        // The frame column is the full request with its two CRC bytes, as --dry-run prints it; the
        // code in it tells which source was used.
        QTest::addColumn<QByteArray>("content"); // empty: a named pipe
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("told");
        // With no readable file the default A55A is used, and the frame shows it.
        QTest::newRow("a named pipe") << QByteArray() << "01 06 00 25 A5 5A 63 6A"
                                      << "is a named pipe (FIFO)";
        // "[Config/]" is a different section, so it must neither count as [Config] nor end the
        // search for it: the 1234 below is found.
        QTest::newRow("a section of a similar name first")
            << QByteArray("[Config/]\nx=1\n[Config]\nRestartCode=1234\n") << "01 06 00 25 12 34 95 76"
            << "";
    }
    void restartCodeFromAnOddSettingsFile() {
        QFETCH(QByteArray, content);
        QFETCH(QString, frame);
        QFETCH(QString, told);
        const QString file = config_.filePath(QStringLiteral("tk86/tk86.ini"));
        QVERIFY(QDir(config_.path()).mkpath(QStringLiteral("tk86")));
        // An earlier test leaves a plain file of this name, and mkfifo fails when the name already
        // exists.
        QFile::remove(file);
        if (content.isEmpty()) {
            // Opening a pipe for reading normally blocks until a writer appears, and none ever
            // does here, so a program that simply opened it would hang.
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        } else {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        // The ten-second limit turns a hang into a failed "finished" check. /dev/null is enough as
        // a port because a dry run does not open it; a real read from it ends with status 3.
        const CliResult r = Cli(QStringLiteral("/dev/null"), {"--dry-run", "restart"}, {}, 10000);
        // The pipe must be gone before the settings are rewritten: opening it for writing would
        // make the test itself wait for a reader.
        QFile::remove(file);
        StoreRestartCode(nullptr);
        QVERIFY2(r.finished && r.code == 0, qPrintable(r.Text()));
        QCOMPARE(r.out.trimmed(), "restart " + frame);
        if (told.isEmpty())
            QCOMPARE(r.err, QString());
        else
            QVERIFY2(r.err.contains(told) && r.err.count('\n') == 1, qPrintable(r.err));
    }

    // Follows the two commands that may broadcast, then tries the others and shows that they send
    // nothing.
    void broadcastOnlyForSetAndRestart() {
        LoggedSim sim;
        // Station 5 is not the default address, so a frame sent to 1 by mistake would change
        // nothing here.
        QVERIFY(sim.Start({"--address", "5"}));
        const CliResult s = Cli(sim.Path(), {"--broadcast", "set", "offset1=2.5"});
        QVERIFY2(s.code == 0, qPrintable(s.Text()));
        // Station 00, register 01F4, value 0019: 25 tenths for the offset of 2.5.
        QVERIFY(sim.Log().contains("heard 00 06 01 F4 00 19"));
        // A broadcast gets no reply, so its effect can be seen only by asking the module at its
        // own address.
        const CliResult r = Cli(sim.Path(), {"--address", "5", "read", "offsets"});
        QVERIFY2(r.out.startsWith("offset1 2.5\n"), qPrintable(r.Text()));
        const CliResult restart = Cli(sim.Path(), {"--broadcast", "restart"});
        QVERIFY2(restart.code == 0, qPrintable(restart.Text()));
        QVERIFY(sim.Log().contains("heard 00 06 00 25 A5 5A"));

        // The simulator has already heard several frames, so the refusals are measured against
        // this count and not against zero.
        const int heard = sim.Heard();
        for (const QStringList& args :
             {QStringList{"--broadcast", "read"}, QStringList{"--address", "0", "read"},
              QStringList{"--address", "0", "set", "offset1=1"}, QStringList{"--broadcast", "scan"},
              QStringList{"--broadcast", "watch"}, QStringList{"--broadcast", "profile", "save", "-"}}) {
            const CliResult refused = Cli(sim.Path(), args);
            // Status 2 is the one for a wrong command line; the message shows which of the lines
            // slipped through.
            QVERIFY2(refused.code == 2, qPrintable(args.join(' ') + '\n' + refused.Text()));
        }
        QCOMPARE(sim.Heard(), heard);
    }

    // Takes a profile from one module to another that differs in rate, address and sensors, then
    // compares the two through read.
    void profileCopiesOneModuleToAnother() {
        LoggedSim first, second;
        QVERIFY(first.Start());
        // The broken fourth channel shows that a module's settings can be written and verified
        // while a sensor is in error.
        QVERIFY(second.Start({"--baud", "38400", "--address", "3", "--broken", "4"}));
        // The offsets cover both limits and both signs, and the types and line settings differ
        // from the start values, so a setting lost on the way would be noticed.
        const CliResult set =
            Cli(first.Path(),
                {"set", "type1=K", "type2=N", "type3=PT1000", "type4=B", "offset1=-0.5", "offset2=1.2",
                 "offset3=-12.8", "offset4=12.7", "baud=19200", "stop=2", "parity=even", "address=42"});
        QVERIFY2(set.code == 0, qPrintable(set.Text()));
        const QString file = config_.filePath("module.json");
        // The first module is still asked at its old address, since it was not restarted, but the
        // file records the stored 42.
        const CliResult save = Cli(first.Path(), {"profile", "save", file, "--with-address"});
        QVERIFY2(save.code == 0, qPrintable(save.Text()));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QJsonObject doc = QJsonDocument::fromJson(f.readAll()).object();
        QCOMPARE(doc.value("format").toString(), QStringLiteral("tk86-profile"));
        QCOMPARE(doc.value("version").toInt(), 1);
        QCOMPARE(doc.value("address").toInt(), 42);
        QCOMPARE(doc.value("line").toObject().value("baud").toInt(), 19200);
        // Index 1 is the second channel: the list counts from 0 while the names count from 1, so
        // this is offset2.
        QCOMPARE(doc.value("channels").toArray().at(1).toObject().value("offset").toDouble(), 1.2);

        // These options describe the second module's present line. It keeps them for the whole
        // test because nothing restarts it.
        const QStringList at{"--baud", "38400", "--address", "3"};
        const CliResult apply = Cli(second.Path(), at + QStringList{"profile", "apply", file});
        QVERIFY2(apply.code == 0, qPrintable(apply.Text()));
        // After its writes, apply reads the module back and compares; "none" says that every field
        // of the profile arrived.
        QVERIFY2(apply.out.contains("differences none"), qPrintable(apply.Text()));
        // The types and the offsets each in one write of four registers.
        QVERIFY(second.Log().contains("heard 03 10 00 DC 00 04 08 00 10 00 17 00 01 00 16"));
        // Offsets travel as signed tenths in 16 bits: -0.5 is -5 or FFFB, 1.2 is 12 or 000C, -12.8
        // is -128 or FF80, and 12.7 is 127 or 007F. The 08 in front counts the data bytes of four
        // registers.
        QVERIFY(second.Log().contains("heard 03 10 01 F4 00 04 08 FF FB 00 0C FF 80 00 7F"));
        // On the wire in the plan's order, the address last of the writes, then the read-back.
        QStringList heard;
        // The prefix "tk86-sim: heard 03 " is 19 characters long, and the next 11 are four bytes
        // in hex: the function, the register's two bytes and one byte more.
        for (const QString& line : second.Log().split('\n'))
            if (line.startsWith("tk86-sim: heard 03 ")) heard << line.mid(19, 11);
        // Two block writes (10), four single writes (06), then a read (03) of the types as the
        // first step of the read-back.
        QCOMPARE(heard.mid(0, 7), (QStringList{"10 00 DC 00", "10 01 F4 00", "06 00 1F 00", "06 00 22 00",
                                               "06 00 23 00", "06 00 1E 00", "03 00 DC 00"}));

        // Temperatures and the id are left out, because those belong to the module and are not
        // copied.
        const QStringList groups{"read", "types", "offsets", "line", "address"};
        const CliResult a = Cli(first.Path(), groups), b = Cli(second.Path(), at + groups);
        QVERIFY2(a.code == 0 && b.code == 0, qPrintable(a.Text() + b.Text()));
        // The two outputs can be equal only if types, offsets, line settings and address all
        // match, as shown by the same formatter.
        QCOMPARE(b.out, a.out);
    }

    // Builds a valid profile with four K channels at offset 0 around the given "line" member,
    // which is pasted in as raw JSON text. It returns an empty path when the file cannot be
    // opened, and the file is closed by the time the path is used.
    QString WriteProfile(const QString& name, const QByteArray& line) {
        const QString file = config_.filePath(name);
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
        f.write(
            R"({"format":"tk86-profile","version":1,"channels":[{"type":"K","offset":0},{"type":"K","offset":0},
                   {"type":"K","offset":0},{"type":"K","offset":0}],)" +
            line + "}");
        return file;
    }

    void profileApplyStopsAtTheFirstRefusedWrite() {
        // A module that refuses the writes: the first write's exception ends the apply.
        LoggedSim sim;
        QVERIFY(sim.Start({"--fault", "exception"}));
        const QString file = WriteProfile("plain.json", R"("line":{"baud":9600,"stop":1,"parity":"NONE"})");
        const CliResult r = Cli(sim.Path(), {"profile", "apply", file});
        // An exception reply gives status 4, unlike silence or a bad CRC, which give 1.
        QVERIFY2(r.code == 4, qPrintable(r.Text()));
        // The message begins with the step that failed, so the user knows how far the apply got.
        QVERIFY2(r.err.contains("types: exception 02: illegal data address"), qPrintable(r.err));
        // One frame in all: neither the remaining writes nor the read-back follow a refusal.
        QCOMPARE(sim.Heard(), 1);
    }

    void profileApplyNamesWhatDiffers() {
        // A module that answers every write as done and keeps nothing: the read-back shows its start
        // settings (PT100 PT1000 K J, 9600 1 NONE), and every field the profile changes is named.
        LoggedSim sim;
        QVERIFY(sim.Start({"--fault", "forget"}));
        const QString file =
            WriteProfile("forgotten.json", R"("line":{"baud":9600,"stop":2,"parity":"EVEN"})");
        const CliResult r = Cli(sim.Path(), {"profile", "apply", file});
        QVERIFY2(r.code == 1, qPrintable(r.Text()));
        // Five writes are the types, the offsets and three line settings; the profile has no
        // address, so there is no sixth. Channel 3 already is K and the rate already is 9600, so
        // neither counts as a difference.
        QCOMPARE(r.out, QStringLiteral("applied %1\nwrites 5\ndifferences channels[0].type channels[1].type "
                                       "channels[3].type line.stop line.parity\n")
                            .arg(file));
        // stdout only lists the fields; the two values of each go to stderr.
        for (const char* told : {"channels[0].type differs: the profile has K, the module PT100",
                                 "channels[3].type differs: the profile has K, the module J",
                                 "line.stop differs: the profile has 2, the module 1",
                                 "line.parity differs: the profile has EVEN, the module NONE"})
            QVERIFY2(r.err.contains(told), qPrintable(r.Text()));
        // The third channel has index 2, and the module's K there equals the profile's.
        QVERIFY2(!r.err.contains("channels[2]"), qPrintable(r.Text()));
    }

    // Each document is valid except for one fault, and the message must give the path of the field
    // at fault.
    void profileRefusedBeforeAnythingIsSent_data() {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("named"); // what the message names
        const QByteArray channels = R"("channels":[{"type":"PT100","offset":0},{"type":"PT100","offset":0},
            {"type":"PT100","offset":0},{"type":"PT100","offset":0}])";
        const QByteArray line = R"("line":{"baud":9600,"stop":1,"parity":"NONE"})";
        // Joins the parts with commas and leaves an empty part out altogether, which is how the
        // "missing" rows are made. The tail is appended as it stands and so brings its own comma.
        auto doc = [&](const QByteArray& head, const QByteArray& c, const QByteArray& l,
                       const QByteArray& tail = {}) {
            QByteArray d = "{" + head;
            if (!c.isEmpty()) d += "," + c;
            if (!l.isEmpty()) d += "," + l;
            return d + tail + "}";
        };
        const QByteArray head = R"("format":"tk86-profile","version":1)";
        // The version is checked even though everything else in the document is valid.
        QTest::newRow("unknown version")
            << doc(R"("format":"tk86-profile","version":2)", channels, line) << "version: 2 is not a version";
        QTest::newRow("no version") << doc(R"("format":"tk86-profile")", channels, line)
                                    << "version: missing";
        QTest::newRow("other format") << doc(R"("format":"other","version":1)", channels, line) << "format:";
        QTest::newRow("missing line") << doc(head, channels, {}) << "line: missing";
        QTest::newRow("missing parity")
            << doc(head, channels, R"("line":{"baud":9600,"stop":1})") << "line.parity: missing";
        // The pattern fits the first and the third channel, since a line break follows the second;
        // both become 13, and the message names the first.
        QTest::newRow("offset out of range")
            << doc(head, QByteArray(channels).replace(R"("offset":0},{"type")", R"("offset":13},{"type")"),
                   line)
            << "channels[0].offset: 13 is not an offset";
        // The closing bracket makes the pattern fit the last channel only, hence index 3. An
        // offset of 0.25 is within range but is not a whole number of tenths.
        QTest::newRow("offset not tenths")
            << doc(head, QByteArray(channels).replace(R"("offset":0}])", R"("offset":0.25}])"), line)
            << "channels[3].offset: 0.25";
        // All four types are replaced, and the first of them is the one reported.
        QTest::newRow("no sensor") << doc(head, QByteArray(channels).replace("PT100", "PT500"), line)
                                   << "channels[0].type: \"PT500\" is no sensor type";
        QTest::newRow("three channels")
            << doc(head,
                   R"("channels":[{"type":"K","offset":0},{"type":"K","offset":0},{"type":"K","offset":0}])",
                   line)
            << "channels: wants a list of four";
        QTest::newRow("43000") << doc(head, channels, R"("line":{"baud":43000,"stop":1,"parity":"NONE"})")
                               << "line.baud: 43000 is no rate";
        QTest::newRow("stop 3") << doc(head, channels, R"("line":{"baud":9600,"stop":3,"parity":"NONE"})")
                                << "line.stop: 3";
        QTest::newRow("address 0") << doc(head, channels, line, R"(,"address":0)") << "address: 0 is not";
        // A misspelt field is refused and not ignored; otherwise the user would believe that an
        // address had been applied.
        QTest::newRow("unknown field")
            << doc(head, channels, line, R"(,"adress":5)") << "adress: unknown field";
        // A document cut off in the middle must fail as JSON, before any of its fields are looked
        // at.
        QTest::newRow("not JSON") << QByteArray("{\"format\": ") << "not JSON";
    }
    void profileRefusedBeforeAnythingIsSent() {
        QFETCH(QByteArray, document);
        QFETCH(QString, named);
        const QString file = config_.filePath("bad.json");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(document);
        // Closing writes out the buffered text, without which the other process might read an
        // empty or partial file.
        f.close();
        // The shared simulator has been in use since the start, so only the difference in its
        // count says anything.
        const int heard = shared_.Heard();
        const CliResult r = Cli(shared_.Path(), {"profile", "apply", file});
        QVERIFY2(r.code == 2, qPrintable(r.Text()));
        QVERIFY2(r.err.contains(named), qPrintable(r.Text()));
        QCOMPARE(shared_.Heard(), heard);
    }

    // Values are judged on the PC, before the module is asked: each row must end with status 2 and
    // a message that names the argument.
    void refusedValuesSendNothing_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("named");
        // One tenth above the limit of 12.7 that setsEveryName accepts.
        QTest::newRow("offset too high") << QStringList{"set", "offset1=12.8"} << "offset1=12.8 refused";
        QTest::newRow("offset not tenths") << QStringList{"set", "offset2=0.25"} << "offset2=0.25 refused";
        // The decimal sign is a point whatever the user's habit; "1,5" is neither 1.5 nor two
        // values.
        QTest::newRow("offset not a number") << QStringList{"set", "offset3=1,5"} << "offset3=1,5 refused";
        QTest::newRow("no sensor") << QStringList{"set", "type1=PT500"} << "type1=PT500 refused";
        QTest::newRow("address 0") << QStringList{"set", "address=0"} << "address=0 refused";
        QTest::newRow("address 256") << QStringList{"set", "address=256"} << "address=256 refused";
        QTest::newRow("baud 43000") << QStringList{"set", "baud=43000"} << "baud=43000 refused";
        QTest::newRow("stop 3") << QStringList{"set", "stop=3"} << "stop=3 refused";
        QTest::newRow("parity mark") << QStringList{"set", "parity=mark"} << "parity=mark refused";
        // The first assignment is good, yet it must not be sent: all of them are checked before
        // the first write, so a module is never left half changed by a typing error.
        QTest::newRow("a good value before a bad one")
            << QStringList{"set", "offset1=1", "type2=X"} << "type2=X refused";
        QTest::newRow("unknown name") << QStringList{"set", "colour=red"} << "'colour=red'";
        // The second value does not silently replace the first.
        QTest::newRow("twice") << QStringList{"set", "offset1=1", "offset1=2"} << "offset1 is given twice";
        QTest::newRow("unknown group") << QStringList{"read", "temperature"} << "unknown read group";
        QTest::newRow("bad restart code")
            << QStringList{"restart", "--restart-code", "A55"} << "--restart-code";
        QTest::newRow("bad option value") << QStringList{"--baud", "9601", "read"} << "--baud";
        QTest::newRow("option of another command") << QStringList{"read", "--every", "1"} << "--every";
    }
    void refusedValuesSendNothing() {
        QFETCH(QStringList, args);
        QFETCH(QString, named);
        LoggedSim sim;
        QVERIFY(sim.Start());
        const CliResult r = Cli(sim.Path(), args);
        QVERIFY2(r.code == 2, qPrintable(r.Text()));
        QVERIFY2(r.err.contains(named), qPrintable(r.Text()));
        // An empty stdout matters to scripts, which could otherwise take part of an output for a
        // result.
        QCOMPARE(r.out, QString());
        // This simulator is new, so the count can be compared with zero directly.
        QCOMPARE(sim.Heard(), 0);
    }

    // The digit at the start of each row's name is the status it expects: 0 answered, 1 no usable
    // reply, 2 wrong usage, 3 port trouble, 4 refused by the module.
    void exitCodes_data() {
        QTest::addColumn<QStringList>("simArgs"); // {"-"}: no simulator
        QTest::addColumn<QStringList>("args");    // "SIM" stands for its device
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("0 answered") << QStringList{} << QStringList{"--port", "SIM", "read", "temps"} << 0
                                    << "";
        QTest::newRow("1 no reply") << QStringList{"--fault", "mute"}
                                    << QStringList{"--port", "SIM", "--timeout", "200", "read", "id"} << 1
                                    << "id: no reply within 200 ms";
        QTest::newRow("1 no reply after retries")
            << QStringList{"--fault", "mute"}
            << QStringList{"--port", "SIM", "--timeout", "100", "--retries", "2", "read", "id"} << 1
            << "no reply";
        QTest::newRow("1 bad CRC") << QStringList{"--fault", "badcrc"}
                                   << QStringList{"--port", "SIM", "read", "id"} << 1 << "id: CRC error";
        // The simulator is station 7 while the default address is 1, so to the program this looks
        // the same as a module that is switched off.
        QTest::newRow("1 another station")
            << QStringList{"--address", "7"} << QStringList{"--port", "SIM", "--timeout", "200", "read", "id"}
            << 1 << "no reply";
        QTest::newRow("2 usage") << QStringList{"-"} << QStringList{"frobnicate"} << 2 << "unknown command";
        QTest::newRow("2 no command") << QStringList{"-"} << QStringList{} << 2 << "no command";
        QTest::newRow("3 missing") << QStringList{"-"} << QStringList{"--port", "/dev/tk86-none", "read"} << 3
                                   << "cannot open /dev/tk86-none: missing";
        // The path exists and can be opened, but it is no serial line; the text must differ from
        // the one for a missing device.
        QTest::newRow("3 not serial")
            << QStringList{"-"} << QStringList{"--port", "/dev/null", "read"} << 3 << "not a serial device";
        QTest::newRow("4 exception") << QStringList{"--fault", "exception"}
                                     << QStringList{"--port", "SIM", "read", "temps"} << 4
                                     << "temps: exception 02: illegal data address";
        QTest::newRow("4 wins over 1")
            << QStringList{"--fault", "exception"} << QStringList{"--port", "SIM", "read", "temps", "id"} << 4
            << "exception";
    }
    void exitCodes() {
        QFETCH(QStringList, simArgs);
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        LoggedSim sim;
        // The usage and port rows need no module, and their arguments contain no "SIM" to replace.
        if (simArgs != QStringList{"-"}) {
            QVERIFY(sim.Start(simArgs));
            // The anchors replace only an argument that is exactly "SIM". The real path is known
            // only once the simulator has started.
            args.replaceInStrings(QRegularExpression("^SIM$"), sim.Path());
        }
        // The rows bring their own --port, or leave it out on purpose, so Cli() would be wrong
        // here.
        const CliResult r = tests::RunCli(args, config_.path());
        QVERIFY2(r.code == code, qPrintable(r.Text()));
        // A row with an empty message passes this check with any stderr.
        QVERIFY2(r.err.contains(message), qPrintable(r.Text()));
    }

    // Asking again helps against a lost reply, never against the module's own refusal.
    void retriesOnlyWithoutAnAnswer_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("heard");
        // --retries counts the repeats, not the tries: one request and two repeats make three
        // frames.
        QTest::newRow("no reply: asked three times") << "mute" << 1 << 3;
        QTest::newRow("exception: asked once") << "exception" << 4 << 1;
    }
    void retriesOnlyWithoutAnAnswer() {
        QFETCH(QString, fault);
        QFETCH(int, code);
        QFETCH(int, heard);
        LoggedSim sim;
        QVERIFY(sim.Start({"--fault", fault}));
        const CliResult r = Cli(sim.Path(), {"--timeout", "100", "--retries", "2", "read", "id"});
        QVERIFY2(r.code == code, qPrintable(r.Text()));
        QCOMPARE(sim.Heard(), heard);
    }

    // Shows that a port held by another program is reported as busy, and that the status is
    // temporary.
    void exitCodeForABusyPort() {
        LoggedSim sim;
        QVERIFY(sim.Start());
        // The test process keeps the port open while the command runs as a child of its own.
        QSerialPort holder(sim.Path());
        QVERIFY2(holder.open(QIODevice::ReadWrite), qPrintable(holder.errorString()));
        const CliResult r = Cli(sim.Path(), {"read", "id"});
        QVERIFY2(r.code == 3, qPrintable(r.Text()));
        QVERIFY2(r.err.contains("busy"), qPrintable(r.Text()));
        // The program must give up before it writes, or its frame would mix with the holder's
        // traffic.
        QCOMPARE(sim.Heard(), 0);
        holder.close();
        // Once released, the same command succeeds, so the failure came from the holder and not
        // from the device.
        QCOMPARE(Cli(sim.Path(), {"read", "id"}).code, 0);
    }

    void portsByTheWindowsPortMap() {
        QProcessEnvironment env;
        // The list is numbered from 1 in the order given: COM1 is the missing device and COM2 the
        // shared simulator. RunCli removes an inherited TK86_PORTS first and then adds this one.
        env.insert("TK86_PORTS", "/dev/tk86-none," + shared_.Path());
        const CliResult second =
            tests::RunCli({"--port", "COM2", "read", "address"}, config_.path(), 60000, env);
        QVERIFY2(second.code == 0 && second.out == "address 1\n", qPrintable(second.Text()));
        // The default port is the map's first.
        const CliResult first = tests::RunCli({"read", "address"}, config_.path(), 60000, env);
        QVERIFY2(first.code == 3 && first.err.contains("/dev/tk86-none: missing"), qPrintable(first.Text()));
        // The map has two entries, so COM3 is past its end and the message names it as it was
        // typed.
        const CliResult beyond = tests::RunCli({"--port", "COM3", "read"}, config_.path(), 60000, env);
        QVERIFY2(beyond.code == 3 && beyond.err.contains("COM3"), qPrintable(beyond.Text()));
        env.insert("TK86_PORTS", "");
        const CliResult none = tests::RunCli({"read"}, config_.path(), 60000, env);
        QVERIFY2(none.code == 3 && none.err.contains("no serial port found"), qPrintable(none.Text()));
    }

    // Without TK86_PORTS the port numbers are the system's devices as the window lists them, which
    // tk86-cli lists only for a port given by number (through a module of its own): the first number
    // past them names no device, which is all it says, and it opens none.
    void portNumberPastTheSystemsDevices() {
        // The count below is made in this process, so the variable must go here as well for both
        // programs to list the same devices. It stays unset for the tests that follow, which pass
        // their own value to the child.
        qunsetenv("TK86_PORTS");
        // Numbers start at 1, so the count plus one is the first that names no device; with three
        // devices that is COM4.
        const int past = tk86::PortMap::Instance().Count() + 1;
        const CliResult r =
            tests::RunCli({"--port", QStringLiteral("COM%1").arg(past), "read", "temps"}, config_.path());
        QCOMPARE(r.code, 3);
        // An exact comparison, so a further line on stderr, such as one from listing the devices,
        // would fail.
        QCOMPARE(r.err, QStringLiteral("tk86-cli: COM%1: no such port in the port list\n").arg(past));
        QCOMPARE(r.out, QString());
    }

    // The modules differ in port, rate and address, so each can be found only by its own
    // combination.
    void scanFindsTwoModulesOnTwoPorts() {
        LoggedSim a, b;
        QVERIFY(a.Start({"--address", "2"}));
        QVERIFY(b.Start({"--baud", "19200", "--address", "5"}));
        // The ids are read from the simulators beforehand, as the test does not know them.
        // section() cuts "id 123" down to "123".
        const QString idA = Cli(a.Path(), {"--address", "2", "read", "id"}).out.trimmed().section(' ', 1);
        const QString idB =
            Cli(b.Path(), {"--baud", "19200", "--address", "5", "read", "id"}).out.trimmed().section(' ', 1);
        QVERIFY(!idA.isEmpty() && !idB.isEmpty());
        // Two rates and six stations make twelve combinations for each port, which keeps the time
        // spent on unanswered requests small.
        const QStringList scan{"--format", "csv", "scan", "--rates", "9600,19200", "--addresses", "1-6"};
        const CliResult r =
            tests::RunCli(scan + QStringList{"--ports", a.Path() + ',' + b.Path()}, config_.path());
        QVERIFY2(r.code == 0, qPrintable(r.Text()));
        // The rows follow the order in which the ports were given, one for each module found.
        const QString expected = QStringLiteral("port,baud,address,id\n%1,9600,2,%2\n%3,19200,5,%4\n")
                                     .arg(a.Path(), idA, b.Path(), idB);
        QCOMPARE(r.out, expected);
        // Without --ports: every port of the port map.
        QProcessEnvironment env;
        env.insert("TK86_PORTS", a.Path() + ',' + b.Path());
        const CliResult all = tests::RunCli(scan, config_.path(), 60000, env);
        QCOMPARE(all.out, expected);

        const CliResult text = tests::RunCli(
            {"scan", "--ports", b.Path(), "--rates", "19200", "--addresses", "5"}, config_.path());
        QCOMPARE(text.out, QStringLiteral("port %1 baud 19200 address 5 id %2\n").arg(b.Path(), idB));
        // Station 5 lies within 4-6, but the module listens at 19200, so nothing answers at 9600.
        // That ends with status 1 and leaves stdout empty.
        const CliResult none = tests::RunCli(
            {"scan", "--ports", b.Path(), "--rates", "9600", "--addresses", "4-6"}, config_.path());
        QVERIFY2(none.code == 1 && none.out.isEmpty() && none.err.contains("no module answered"),
                 qPrintable(none.Text()));
        // A port that cannot be opened does not end the scan: the module on the other port is
        // still printed, and status 3 reports the trouble afterwards.
        const CliResult missing = tests::RunCli(
            {"scan", "--ports", "/dev/tk86-none," + b.Path(), "--rates", "19200", "--addresses", "5"},
            config_.path());
        QVERIFY2(missing.code == 3 && missing.out.contains("address 5"), qPrintable(missing.Text()));
    }

    // --count ends the otherwise repeating command, so the number of rows can be checked.
    void watchPrintsOneRowEach() {
        const CliResult csv =
            Cli(shared_.Path(), {"--format", "csv", "watch", "--every", "0.2", "--count", "3"});
        QVERIFY2(csv.code == 0, qPrintable(csv.Text()));
        const QStringList lines = csv.out.split('\n', Qt::SkipEmptyParts);
        // One heading and three rows.
        QCOMPARE(lines.size(), 4);
        // The logger's columns and time, and a column naming the row's faults.
        QCOMPARE(lines[0], QStringLiteral("time,CH1,CH2,CH3,CH4,device_temp,faults"));
        // The row starts with a local time in milliseconds with its UTC offset. CH2 leaves an
        // empty cell, and the last column explains it.
        for (int i = 1; i < 4; ++i)
            QVERIFY2(
                QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d,"
                                   "-?[\\d.]+,,-?[\\d.]+,-?[\\d.]+,-?[\\d.]+,CH2: channel error \\(-2048\\)$")
                    .match(lines[i])
                    .hasMatch(),
                qPrintable(lines[i]));
        const CliResult text = Cli(shared_.Path(), {"watch", "--every", "0.1", "--count", "2"});
        // The group is repeated exactly twice between the anchors, so a third row or a heading
        // would fail. In text the failed channel shows its error word.
        QVERIFY2(QRegularExpression("^(time \\S+ CH1 \\S+ CH2 错误 CH3 \\S+ CH4 \\S+ device_temp \\S+\n){2}$")
                     .match(text.out)
                     .hasMatch(),
                 qPrintable(text.Text()));
    }

    // The printed frames must be what would go out, CRC included, while the simulator hears
    // nothing.
    void dryRunPrintsTheFramesAndSendsNothing() {
        LoggedSim sim;
        QVERIFY(sim.Start());
        const CliResult set = Cli(sim.Path(), {"set", "--dry-run", "offset1=-0.5", "baud=9600"});
        QVERIFY2(set.code == 0, qPrintable(set.Text()));
        // -0.5 is -5 tenths, sent as FFFB to register 01F4; the rate 9600 is written as 0005 to
        // register 001F. The last two bytes of each frame are the CRC.
        QCOMPARE(set.out, QStringLiteral("offset1 01 06 01 F4 FF FB C9 B7\nbaud 01 06 00 1F 00 05 78 0F\n"));
        const QString file = config_.filePath("dry.json");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(R"({"format":"tk86-profile","version":1,"channels":[{"type":"PT100","offset":0},
                   {"type":"PT1000","offset":0},{"type":"K","offset":0},{"type":"N","offset":0}],
                   "line":{"baud":9600,"stop":1,"parity":"NONE"}})");
        f.close();
        const CliResult apply = Cli(sim.Path(), {"profile", "apply", file, "--dry-run"});
        QVERIFY2(apply.code == 0, qPrintable(apply.Text()));
        // The four types of the file appear in order as 0000, 0001, 0010 and 0017, in one block
        // write of four registers.
        QVERIFY2(apply.out.startsWith("types 01 10 00 DC 00 04 08 00 00 00 01 00 10 00 17 18 DF\n"),
                 qPrintable(apply.out));
        // One line for each write: types, offsets and three line settings. Nothing is printed for
        // the address, which this profile lacks.
        QCOMPARE(apply.out.count('\n'), 5);
        QCOMPARE(sim.Heard(), 0);
    }

    // The same registers are read by tk86-cli and by a separate Modbus master, so an error shared
    // by the program and its simulator can still be noticed.
    void readAgreesWithMbpoll() {
        QVERIFY2(!MbPollProgram().isEmpty(), "mbpoll is missing: run scripts/setup");
        LoggedSim sim;
        QVERIFY(sim.Start());
        // A negative offset that is not zero makes the comparison cover the sign as well.
        QCOMPARE(Cli(sim.Path(), {"set", "offset2=-1.5"}).code, 0);
        const CliResult ours = Cli(sim.Path(), {"--format", "json", "read", "id", "offsets", "temps"});
        QVERIFY2(ours.code == 0, qPrintable(ours.Text()));
        const QJsonObject o = QJsonDocument::fromJson(ours.out.toUtf8()).object();
        // Station 1 at 9600 baud, holding registers, with half a second to wait for each reply.
        const QStringList common{"-b", "9600", "-a", "1", "-t", "4", "-o", "0.5"};
        const MbPollRun id =
            MbPoll(sim.Path(), common + QStringList{"-r", QString::number(tk86::Reg::RandomId)});
        QVERIFY2(id.values.size() == 1, qPrintable(id.Text()));
        // mbpoll's values may be signed, while the id is not: the cast turns -1 into 65535 before
        // the comparison.
        QCOMPARE(o.value("id").toInt(), static_cast<int>(static_cast<quint16>(id.values[0])));
        const MbPollRun offsets =
            MbPoll(sim.Path(), common + QStringList{"-r", QString::number(tk86::Reg::Offset), "-c", "4"});
        QVERIFY2(offsets.values.size() == 4, qPrintable(offsets.Text()));
        // The JSON holds degrees and mbpoll the raw tenths, so -1.5 becomes -15. Rounding removes
        // the small errors of the decimal fraction.
        for (int ch = 0; ch < 4; ++ch)
            QCOMPARE(qRound(o.value(QStringLiteral("offset%1").arg(ch + 1)).toDouble() * 10),
                     offsets.values[ch]);
        // Temperatures drift slowly: the two reads, a moment apart, agree within a degree.
        const MbPollRun temps = MbPoll(
            sim.Path(), common + QStringList{"-r", QString::number(tk86::Reg::ChannelTemp), "-c", "4"});
        QVERIFY2(temps.values.size() == 4, qPrintable(temps.Text()));
        // The values are compared in tenths, so 10 stands for one degree.
        for (int ch = 0; ch < 4; ++ch)
            QVERIFY(std::abs(qRound(o.value(QStringLiteral("CH%1").arg(ch + 1)).toDouble() * 10) -
                             temps.values[ch]) <= 10);
    }

    // Both options must work without a module or a port and print to stdout with status 0.
    void helpAndVersion() {
        const CliResult help = tests::RunCli({"--help"}, config_.path());
        QCOMPARE(help.code, 0);
        QVERIFY(help.out.startsWith("Usage: tk86-cli"));
        // Keeps the help text in step with the commands; the word that is missing becomes the
        // failure message.
        for (const char* word : {"read", "set", "restart", "scan", "watch", "profile save", "profile apply",
                                 "--dry-run", "--broadcast", "Exit status"})
            QVERIFY2(help.out.contains(word), word);
        const CliResult version = tests::RunCli({"--version"}, config_.path());
        QCOMPARE(version.code, 0);
        QVERIFY(version.out.startsWith("tk86-cli "));
    }
};

// A core application is enough for the child processes and the serial port used here, so the tests
// also run without a display.
QTEST_GUILESS_MAIN(TestCliE2E)
#include "test_cli_e2e.moc"
