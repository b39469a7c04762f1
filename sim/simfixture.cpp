// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/simfixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>

namespace tk86 {

// Runs tk86-sim as a child process for tests. Start ends any earlier child, launches a new one and
// waits for its first output line, which it keeps as the path to connect to. Stop ends the child
// and clears that path, and the destructor calls it too.
SimProcess::SimProcess() {
    // The sim's diagnostics belong in the test log.
    proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

SimProcess::~SimProcess() {
    Stop();
}

// The directory in TK86_BIN is tried first, then the application's own, then its sibling bin; an
// empty result means none holds an executable.
QString SimProcess::ProgramPath() {
    QStringList dirs;
    const QString env = qEnvironmentVariable("TK86_BIN");
    if (!env.isEmpty()) dirs << env;
    const QString here = QCoreApplication::applicationDirPath();
    dirs << here << here + "/../bin";
    for (const QString& d : dirs) {
        const QFileInfo fi(QDir(d).filePath("tk86-sim"));
        if (fi.isExecutable()) return fi.absoluteFilePath();
    }
    return {};
}

bool SimProcess::Start(QStringList args, int timeoutMs) {
    Stop();
    const QString program = ProgramPath();
    if (program.isEmpty()) {
        qWarning("SimProcess: tk86-sim not found (TK86_BIN=%s)",
                 qPrintable(qEnvironmentVariable("TK86_BIN")));
        return false;
    }
    proc_.start(program, args);
    // One deadline covers both the launch and the wait for the first line.
    QDeadlineTimer deadline(timeoutMs);
    if (!proc_.waitForStarted(static_cast<int>(deadline.remainingTime()))) return false;
    while (!proc_.canReadLine()) {
        if (proc_.state() != QProcess::Running || deadline.hasExpired() ||
            !proc_.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) {
            // The line may have arrived just as the child ended or time ran out, so it is looked
            // for once more before giving up.
            if (proc_.canReadLine()) break;
            Stop();
            return false;
        }
    }
    path_ = QString::fromLocal8Bit(proc_.readLine()).trimmed();
    if (path_.isEmpty()) {
        Stop();
        return false;
    }
    return true;
}

bool SimProcess::Running() const {
    return proc_.state() != QProcess::NotRunning;
}

void SimProcess::Stop() {
    if (proc_.state() != QProcess::NotRunning) {
        // The child gets three seconds to exit by itself before it is killed.
        proc_.terminate();
        if (!proc_.waitForFinished(3000)) {
            proc_.kill();
            proc_.waitForFinished(3000);
        }
    }
    path_.clear();
}

// Gives -1 while the child runs or after it crashed.
int SimProcess::ExitCode() const {
    if (proc_.state() != QProcess::NotRunning || proc_.exitStatus() != QProcess::NormalExit) return -1;
    return proc_.exitCode();
}

} // namespace tk86
