// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// pymodbus's server (tests/cli/pymodbus_gateway.py, a Modbus stack nobody here wrote) run as a peer on
// 127.0.0.1: Debian's python3 with python3-pymodbus, and whether they are there for a test to skip.
// TK86_PYMODBUS_GATEWAY is the script's path, defined by each test that uses it.
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace tests {

inline QString Python() {
    const QString debian = QStringLiteral("/usr/bin/python3");
    return QFileInfo(debian).isExecutable() ? debian
                                            : QStandardPaths::findExecutable(QStringLiteral("python3"));
}

inline bool PyModbusPresent() {
    QProcess p;
    p.start(Python(), {QStringLiteral("-c"), QStringLiteral("import pymodbus.server.async_io")});
    return p.waitForFinished(15000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// pymodbus's server on a free port, speaking Modbus TCP or (rtu) RTU frames over TCP; `stations`
// ("1,2") serves a line of modules in place of the one at station 1.
class PyModbusServer {
public:
    PyModbusServer() = default;
    PyModbusServer(const PyModbusServer&) = delete;
    PyModbusServer& operator=(const PyModbusServer&) = delete;
    ~PyModbusServer() { Stop(); }

    bool Start(bool rtu, const QString& stations = {}) {
        QStringList args{QStringLiteral(TK86_PYMODBUS_GATEWAY)};
        if (rtu) args << QStringLiteral("--rtu");
        if (!stations.isEmpty()) args << QStringLiteral("--stations") << stations;
        proc_.start(Python(), args);
        if (!proc_.waitForStarted(5000)) return false;
        QDeadlineTimer deadline(15000);
        while (!proc_.canReadLine() && !deadline.hasExpired() && proc_.state() == QProcess::Running)
            proc_.waitForReadyRead(100);
        port_ = QString::fromLocal8Bit(proc_.readLine()).trimmed().toUShort();
        return port_ != 0;
    }
    void Stop() {
        if (proc_.state() == QProcess::NotRunning) return;
        proc_.terminate();
        if (!proc_.waitForFinished(3000)) {
            proc_.kill();
            proc_.waitForFinished(3000);
        }
    }
    quint16 Port() const { return port_; }
    QString Errors() { return QString::fromLocal8Bit(proc_.readAllStandardError()); }

private:
    QProcess proc_;
    quint16 port_ = 0;
};

} // namespace tests
