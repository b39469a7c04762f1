// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Why a serial device would not open, as told on standard error. QSerialPort reports a device that
// another program holds (its lock file, exclusive mode, EBUSY) and a user who may not open it (the
// device's access rights, EACCES) as one permission error; this tells them apart:
// "device busy: held by minicom (pid 812, lock file /var/lock/LCK..ttyUSB0)" against
// "permission denied: add your user to the dialout group".
#include <QString>
#include <QStringList>
#include <optional>

namespace tk86 {

// A process that holds a device: its id, its name (empty when unknown) and the lock file that named
// it (empty when it was found otherwise).
struct DeviceHolder {
    long pid = 0;
    QString name;
    QString lockFile;
};

// Where serial programs leave their lock files (QSerialPort's among them).
QStringList DefaultLockDirs();

// The live process that a lock file in lockDirs names for the device at path ("LCK..ttyUSB0" for
// /dev/ttyUSB0, "LCK..pts_3" for /dev/pts/3), its pid written as text or as a 4-byte number.
std::optional<DeviceHolder> LockHolder(const QString& path, const QStringList& lockDirs);

// What to say about a failed open of path, given QSerialPort's error code; empty when QSerialPort's
// own text says it best.
QString OpenFailureHint(int qtError, const QString& path, const QStringList& lockDirs = DefaultLockDirs());

} // namespace tk86
