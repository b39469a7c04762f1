// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs the independent Modbus master mbpoll once against a serial device, RTU, no parity, PDU
// (zero-based) register numbers, one poll.
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

struct MbPollRun {
    bool finished = false;
    QString out;
    QString err;
    QList<int> values; // read values as signed 16-bit numbers, in register order
    QString Text() const { return out + err; }
};

inline QString MbPollProgram() {
    return QStandardPaths::findExecutable("mbpoll");
}

inline MbPollRun MbPoll(const QString& device, const QStringList& options,
                        const QStringList& writeValues = {}) {
    QProcess p;
    p.start(MbPollProgram(),
            QStringList{"-m", "rtu", "-P", "none", "-0", "-1"} + options + QStringList{device} + writeValues);
    MbPollRun r;
    r.finished = p.waitForFinished(15000);
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    static const QRegularExpression line(R"(^\[(\d+)\]:\s+(\d+))", QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(r.out); it.hasNext();)
        r.values << static_cast<qint16>(it.next().captured(2).toUInt());
    return r;
}
