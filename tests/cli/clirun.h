// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs tk86-cli once, and a tk86-sim whose --verbose log (every frame it hears) the test can read.
// Both programs come from TK86_BIN (set for every registered test). The settings store is a private
// folder, so that no test reads or changes the user's own.
#include "sim/simfixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

namespace tests {

struct CliResult {
    bool finished = false;
    int code = -1;
    QString out;
    QString err;
    QString Text() const {
        return QStringLiteral("exit %1\nstdout:\n%2\nstderr:\n%3").arg(code).arg(out, err);
    }
};

inline QString CliProgram() {
    return QFileInfo(tk86::SimProcess::ProgramPath()).dir().filePath(QStringLiteral("tk86-cli"));
}

// configHome: the XDG_CONFIG_HOME of the run (tk86's settings store below it).
inline CliResult RunCli(const QStringList& args, const QString& configHome, int timeoutMs = 60000,
                        const QProcessEnvironment& extra = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    env.remove(QStringLiteral("TK86_PORTS"));
    for (const QString& k : extra.keys())
        env.insert(k, extra.value(k));
    p.setProcessEnvironment(env);
    p.start(CliProgram(), args);
    CliResult r;
    r.finished = p.waitForFinished(timeoutMs);
    if (!r.finished) {
        p.kill();
        p.waitForFinished(3000);
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// tk86-sim with --verbose: its log lines are kept.
class LoggedSim {
public:
    LoggedSim() = default;
    LoggedSim(const LoggedSim&) = delete;
    LoggedSim& operator=(const LoggedSim&) = delete;
    ~LoggedSim() { Stop(); }

    bool Start(const QStringList& args = {}) {
        proc_.start(tk86::SimProcess::ProgramPath(), QStringList{QStringLiteral("--verbose")} + args);
        if (!proc_.waitForStarted(5000)) return false;
        QDeadlineTimer deadline(5000);
        while (!proc_.canReadLine() && !deadline.hasExpired())
            proc_.waitForReadyRead(100);
        path_ = QString::fromLocal8Bit(proc_.readLine()).trimmed();
        return !path_.isEmpty();
    }
    void Stop() {
        if (proc_.state() == QProcess::NotRunning) return;
        proc_.terminate();
        if (!proc_.waitForFinished(3000)) {
            proc_.kill();
            proc_.waitForFinished(3000);
        }
    }
    QString Path() const { return path_; }
    // Everything logged so far, after the log has had a moment to arrive.
    QString Log() {
        proc_.waitForReadyRead(100);
        log_ += QString::fromLocal8Bit(proc_.readAllStandardError());
        return log_;
    }
    // The frames heard so far.
    int Heard() { return static_cast<int>(Log().count(QStringLiteral("tk86-sim: heard "))); }

private:
    QProcess proc_;
    QString path_;
    QString log_;
};

} // namespace tests
