// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs tk86-sim for an end-to-end test: starts it, waits for the device path it prints, stops it.
// The program is found through the TK86_BIN environment variable (set for every registered test),
// else next to the test program or in ../bin beside it.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace tk86 {

class SimProcess {
public:
    SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;
    ~SimProcess();

    // Starts tk86-sim with args and waits up to timeoutMs for its device path. False when the program
    // is missing, exits (for example on a bad option) or prints nothing in time; it is then stopped.
    bool Start(QStringList args = {}, int timeoutMs = 5000);
    // The pseudo-terminal's device end, for the tool side to open; empty before a good Start.
    QString DevicePath() const { return path_; }
    bool Running() const;
    // SIGTERM, then SIGKILL if it has not ended within a few seconds. Safe to call twice.
    void Stop();
    // Exit status of a finished run (-1 while running or after a crash).
    int ExitCode() const;

    static QString ProgramPath();

private:
    QProcess proc_;
    QString path_;
};

} // namespace tk86
