// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Why a serial device would not open, as told on standard error. QSerialPort reports a device that
// another program holds (its lock file, exclusive mode, EBUSY) and a user who may not open it (the
// device's access rights, EACCES) as one permission error; this tells them apart:
// "device busy: held by minicom (pid 812, lock file /var/lock/LCK..ttyUSB0)" against
// "permission denied: add your user to the dialout group".
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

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
// Lock files are read without blocking and only when they are regular files. In the folders that
// every user may write to (/tmp, /var/tmp, the temporary folder), where anybody could leave a file
// naming any process, a lock counts only when the process it names has the device open; elsewhere,
// as the UUCP convention has it, when that process lives. A stale pid is no lock anywhere.
std::optional<DeviceHolder> LockHolder(const QString& path, const QStringList& lockDirs);

// The pid a lock file's content gives: its first line (of at most 256 bytes) as decimal digits
// (blanks around them, the line end optional, as socat writes it), or a 4-byte binary int; nothing
// for anything else.
std::optional<long> LockFilePid(const QByteArray& content);

// "device busy: held by minicom (pid 812, lock file /var/lock/LCK..ttyUSB0)".
QString BusyReason(const DeviceHolder& holder);

// The lock files this process holds for one device, as the window's serial layer (QSerialPort)
// takes them: "LCK.." and the device's path below /dev with "/" as "_", in the first folder of
// LockDirsByChoice() that has one or may get one, holding "pid\nprogram\nhost\n". Each file is
// held with flock() as long as it exists, so that QSerialPort never takes it for stale. Removed when
// this object goes, and at the process's end however it comes (see lockcleanup.h).
class DeviceLock {
public:
    DeviceLock() = default;
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;
    ~DeviceLock();
    QStringList Files() const;

private:
    friend struct LockTaker;
    struct Held {
        QByteArray path;
        int fd;
    };
    std::vector<Held> held_;
};

struct LockAttempt {
    std::unique_ptr<DeviceLock> lock;   // set unless another process holds the device
    std::optional<DeviceHolder> holder; // the live process that holds it
    QString note;                       // a lock file that could not be made, and why
};
// Takes the device's lock files unless a lock file in readDirs names a live holder. A lock file that
// cannot be made (no folder to put it in, a file that is not this program's to remove) is told in
// note, and the device is used without it: a lock file that counts for nothing locks nobody out.
LockAttempt TakeDeviceLock(const QString& path, const QStringList& readDirs = DefaultLockDirs(),
                           const QStringList& writeDirs = {});

// The folders QSerialPort chooses its lock file's folder from, in its order.
QStringList LockDirsByChoice();

// What to say about a failed open of path, given QSerialPort's error code; empty when QSerialPort's
// own text says it best.
QString OpenFailureHint(int qtError, const QString& path, const QStringList& lockDirs = DefaultLockDirs());

} // namespace tk86
