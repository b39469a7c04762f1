// SPDX-License-Identifier: GPL-3.0-or-later
// tk86-sim as a process: help, refused command lines, the device path line, --link, signals.
#include "sim/simfixture.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using tk86::SimProcess;

namespace {

// An exitCode of -1 means there was no normal exit: the program did not start, ran too long or
// crashed. It cannot be mistaken for the 0 and 2 that the tests expect.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Only for command lines that make the simulator end by itself. One that starts serving would run
// into the five seconds, be killed and come back as -1 with empty output.
Run RunSim(const QStringList& args) {
    QProcess p;
    p.start(SimProcess::ProgramPath(), args);
    Run r;
    if (!p.waitForFinished(5000)) {
        p.kill();
        // Waits for the killed process to be gone, so that the QProcess is not destroyed while it
        // still runs.
        p.waitForFinished();
        return r;
    }
    // QProcess gives a meaningful exit code only after a normal exit, so a crash is mapped to -1.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

} // namespace

class TestSimProcess : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(!SimProcess::ProgramPath().isEmpty(), "tk86-sim not built"); }

    void helpListsOptionsAndFaults() {
        const Run r = RunSim({"--help"});
        QCOMPARE(r.exitCode, 0);
        for (const char* word :
             {"--address", "--baud", "--stop", "--link", "--broken", "--fault", "exception", "badcrc",
              "noise", "flood", "slow", "vanish", "mute", "parity cannot be checked"})
            QVERIFY2(r.out.contains(word), word);
    }

    void badCommandLine_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("unknown option") << QStringList{"--bogus"} << "--bogus";
        QTest::newRow("bad baud") << QStringList{"--baud", "1234"} << "1234";
        // This row looks for the option's name, since a bare "3" could turn up in a message by
        // chance.
        QTest::newRow("bad stop") << QStringList{"--stop", "3"} << "--stop";
        QTest::newRow("bad fault") << QStringList{"--fault", "smoke"} << "smoke";
        QTest::newRow("missing value") << QStringList{"--address"} << "--address";
    }
    void badCommandLine() {
        QFETCH(QStringList, args);
        QFETCH(QString, mentions);
        const Run r = RunSim(args);
        // Exactly 2, so that a crash or a hang, both -1 from RunSim, does not pass as a refusal.
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.out.isEmpty()); // no device path: nothing was served
        QVERIFY2(r.err.contains(mentions) && r.err.contains("--help"), qPrintable(r.err));
    }

    void printsDevicePathAndStopsOnSignal_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void printsDevicePathAndStopsOnSignal() {
        QFETCH(int, signal);
        QProcess p;
        // Started directly and not through RunSim, because the simulator must still be running
        // when the signal is sent.
        p.start(SimProcess::ProgramPath(), {});
        QVERIFY(p.waitForReadyRead(5000));
        // The first output may be only part of a line. This waits until the newline has arrived,
        // so readLine() returns the whole path.
        QTRY_VERIFY(p.canReadLine());
        const QString path = QString::fromLocal8Bit(p.readLine()).trimmed();
        QVERIFY2(path.startsWith("/dev/"), qPrintable(path));
        QVERIFY(QFile::exists(path));
        ::kill(static_cast<pid_t>(p.processId()), signal);
        QVERIFY(p.waitForFinished(3000));
        // A process killed by the signal's default action would count as CrashExit. NormalExit
        // with code 0 shows that the simulator caught the signal and ended in order.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
    }

    void linkMadeAndRemoved() {
        QTemporaryDir dir;
        const QString link = dir.filePath("tk86");
        SimProcess sim;
        QVERIFY(sim.Start({"--link", link}));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QFileInfo(link).symLinkTarget(), sim.DevicePath());
        sim.Stop();
        QCOMPARE(sim.ExitCode(), 0);
        // exists() follows a link and is also false for one whose target has gone, as the device
        // has by now. The isSymLink() test catches such a leftover.
        QVERIFY(!QFileInfo::exists(link) && !QFileInfo(link).isSymLink());
    }

    void linkNeverReplaces_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("file") << "file";
        QTest::newRow("symlink of someone else") << "symlink";
        QTest::newRow("dangling symlink") << "dangling";
        QTest::newRow("directory") << "dir";
    }
    void linkNeverReplaces() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath("taken");
        const QString other = dir.filePath("other");
        QFile f(other);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep me");
        f.close();
        // Puts something at the path --link will ask for: a copy of the other file, a link to it,
        // a link to nothing, or a directory.
        if (kind == "file")
            QVERIFY(QFile::copy(other, path));
        else if (kind == "symlink")
            QVERIFY(QFile::link(other, path));
        else if (kind == "dangling")
            QVERIFY(QFile::link(dir.filePath("nowhere"), path));
        else
            QVERIFY(QDir(dir.path()).mkdir("taken"));
        const QFileInfo before(path);

        const Run r = RunSim({"--link", path});
        // The refusal looks like a bad command line: code 2 and no device path, with the reason on
        // the error output.
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.err.contains("not replaced"), qPrintable(r.err));
        const QFileInfo after(path);
        QCOMPARE(after.isSymLink(), before.isSymLink());
        QCOMPARE(after.isDir(), before.isDir());
        if (kind == "symlink" || kind == "dangling") QCOMPARE(after.symLinkTarget(), before.symLinkTarget());
        // In the symlink row the path leads to this file, so its unchanged content shows that
        // nothing was written through the link.
        QFile o(other);
        QVERIFY(o.open(QIODevice::ReadOnly));
        QCOMPARE(o.readAll(), QByteArray("keep me"));
    }

    void linkReplacedByOtherIsLeftAlone() {
        QTemporaryDir dir;
        const QString link = dir.filePath("tk86");
        SimProcess sim;
        QVERIFY(sim.Start({"--link", link}));
        // Someone puts their own file there while the module runs: it is not ours to delete.
        QVERIFY(QFile::remove(link));
        QFile f(link);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // Stopping is the moment when the simulator removes its own link, as linkMadeAndRemoved
        // shows, so the file that took its place is checked only afterwards.
        sim.Stop();
        QVERIFY(QFileInfo::exists(link));
    }

    void fixtureReportsFailures() {
        SimProcess sim;
        // The unknown option makes the simulator exit without printing a path, and Start() must
        // report that as false.
        QVERIFY(!sim.Start({"--bogus"}, 3000));
        QVERIFY(sim.DevicePath().isEmpty());
        QVERIFY(!sim.Running());
        // The same object is started again, so a failed start must leave the fixture usable.
        QVERIFY(sim.Start());
        QVERIFY(sim.Running());
        sim.Stop();
        sim.Stop(); // twice is harmless
        QVERIFY(!sim.Running());
    }
};

// Creates a QCoreApplication, which gives QProcess an event loop without needing a display.
QTEST_GUILESS_MAIN(TestSimProcess)
#include "test_sim_process.moc"
