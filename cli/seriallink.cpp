// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/seriallink.h"

#include "serial/openfailure.h"
#include "serial/termrate.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <modbus.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace tk86::cli {

// Opens a serial port for Modbus RTU framing and moves raw bytes over it. Open takes the device
// lock first, then lets libmodbus configure and connect the port, claims it exclusively and sets
// the rate; a failure at any of these checked steps gives a null link and a reason in the result.
// After that libmodbus only holds the descriptor: Send, Read and Flush work on it directly, and
// the timing methods derive from the line settings kept in the link.
double CharacterMicros(int baud, char parity, int stopBits) {
    // One start bit, eight data bits, an optional parity bit and the stop bits: 8E1 at 19200 is 11
    // bits, about 573 microseconds.
    const int bits = 1 + 8 + (parity == 'N' ? 0 : 1) + stopBits;
    return bits * 1e6 / baud;
}

std::unique_ptr<SerialLink> SerialLink::Open(const Line& line, OpenResult& result) {
    std::unique_ptr<SerialLink> link(new SerialLink);
    link->line_ = line;
    const QByteArray dev = line.device.toLocal8Bit();
    // The kernel's exclusive mode does not keep root out; lock files do: the holder's keeps this
    // program off, and this program's keeps the window and other serial programs off.
    tk86::LockAttempt lock = tk86::TakeDeviceLock(line.device);
    if (lock.holder) {
        result = {OpenFault::Busy,
                  QStringLiteral("cannot open %1: %2").arg(line.device, tk86::BusyReason(*lock.holder))};
        return nullptr;
    }
    // A note does not stop the open; it goes to stderr and the port is still tried.
    if (!lock.note.isEmpty()) std::fprintf(stderr, "tk86-cli: %s\n", qUtf8Printable(lock.note));
    // The link owns the lock from here, so it is held as long as the link lives.
    link->lock_ = std::move(lock.lock);
    link->ctx_ = modbus_new_rtu(dev.constData(), line.baud, line.parity, 8, line.stopBits);
    if (!link->ctx_) {
        result = {OpenFault::Other, QStringLiteral("cannot open %1: %2").arg(line.device, strerror(errno))};
        return nullptr;
    }
    if (modbus_connect(link->ctx_) != 0) {
        // Saved at once, because modbus_free may change errno before the switch reads it.
        const int err = errno;
        modbus_free(link->ctx_);
        // The destructor still runs on this link when it returns null; a null context keeps it
        // from freeing twice.
        link->ctx_ = nullptr;
        switch (err) {
        case ENOENT:
        case ENXIO:
        case ENODEV:
            result = {OpenFault::Missing,
                      QStringLiteral("cannot open %1: missing (no such device)").arg(line.device)};
            break;
        case EBUSY:
            result = {OpenFault::Busy,
                      QStringLiteral("cannot open %1: busy (another program has it open)").arg(line.device)};
            break;
        case EACCES:
        case EPERM:
            result = {OpenFault::Permission,
                      QStringLiteral("cannot open %1: permission denied (is your user in the dialout group?)")
                          .arg(line.device)};
            break;
        case ENOTTY:
        case EINVAL:
            result = {OpenFault::NotSerial,
                      QStringLiteral("cannot open %1: not a serial device").arg(line.device)};
            break;
        default:
            result = {OpenFault::Other, QStringLiteral("cannot open %1: %2").arg(line.device, strerror(err))};
        }
        return nullptr;
    }
    // Keeps other programs (not root's) off the line while this one talks on it.
    ioctl(link->Fd(), TIOCEXCL);
    if (!link->SetRate(line.baud)) {
        result = {OpenFault::NotSerial, QStringLiteral("cannot open %1: cannot set %2 bit/s (%3)")
                                            .arg(line.device)
                                            .arg(line.baud)
                                            .arg(strerror(errno))};
        return nullptr;
    }
    // Discards bytes already queued on the port, so they are not taken for part of the first
    // reply.
    modbus_flush(link->ctx_);
    result = {};
    return link;
}

SerialLink::~SerialLink() {
    if (!ctx_) return;
    modbus_close(ctx_);
    modbus_free(ctx_);
}

int SerialLink::Fd() const {
    return modbus_get_socket(ctx_);
}

bool SerialLink::Readable(short revents) const {
    return (revents & POLLIN) != 0;
}

// A write may take only part of the frame, so the loop resumes at the first unsent byte. When the
// port accepts nothing, it waits up to one second for room; that limit applies to each wait, not
// to the whole frame.
bool SerialLink::Send(const ByteArray& frame) {
    std::size_t done = 0;
    while (done < frame.size()) {
        const ssize_t n = ::write(Fd(), frame.data() + done, frame.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        pollfd p{Fd(), POLLOUT, 0};
        if (::poll(&p, 1, 1000) <= 0) return false;
    }
    return true;
}

// Zero stands for no data, end of file and a read error alike; callers cannot tell them apart.
std::size_t SerialLink::Read(std::uint8_t* buf, std::size_t size) {
    const ssize_t n = ::read(Fd(), buf, size);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

void SerialLink::Flush() {
    // Waits until the queued output has been transmitted; it discards nothing, unlike modbus_flush
    // in Open.
    if (Fd() >= 0) tcdrain(Fd());
}

bool SerialLink::SetRate(int baud) {
    line_.baud = baud;
    // libmodbus knows only termios's own rates; every rate is set here instead.
    return tk86::SetTerminalRate(Fd(), baud);
}

double SerialLink::CharacterMicros() const {
    return cli::CharacterMicros(line_.baud, line_.parity, line_.stopBits);
}

double SerialLink::PieceGapMicros() const {
    // Bytes of one reply follow each other closely on a line.
    return 50000 + 4 * CharacterMicros();
}

} // namespace tk86::cli
