// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/master.h"

#include "cli/termrate.h"
#include "serial/openfailure.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <modbus.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>

namespace tk86::cli {
namespace {

double NowMicros() {
    using namespace std::chrono;
    return static_cast<double>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

struct ExceptionRow {
    int code;
    const char* name;
};
constexpr ExceptionRow Exceptions[] = {
    {0x01, "illegal function"},
    {0x02, "illegal data address"},
    {0x03, "illegal data value"},
    {0x04, "server device failure"},
    {0x05, "acknowledge"},
    {0x06, "server device busy"},
    {0x08, "memory parity error"},
    {0x0A, "gateway path unavailable"},
    {0x0B, "gateway target device failed to respond"},
};

// What a failed libmodbus call came to, by its errno.
Reply Classify(int err, int timeoutMs) {
    Reply r;
    if (err > MODBUS_ENOBASE && err <= EMBXGTAR) {
        r.outcome = Outcome::Exception;
        r.exceptionCode = err - MODBUS_ENOBASE;
        r.detail = QStringLiteral("the module answered with exception %1 (%2)")
                       .arg(r.exceptionCode, 2, 16, QChar('0'))
                       .arg(ExceptionName(r.exceptionCode));
        return r;
    }
    r.outcome = Outcome::BadReply;
    switch (err) {
    case ETIMEDOUT:
        r.outcome = Outcome::NoReply;
        r.detail = QStringLiteral("no reply within %1 ms").arg(timeoutMs);
        break;
    case EMBBADCRC:
        r.detail = QStringLiteral("bad reply: wrong CRC");
        break;
    case EMBBADDATA:
    case EMBMDATA:
        r.detail = QStringLiteral("bad reply: wrong length");
        break;
    case EMBBADSLAVE:
        r.detail = QStringLiteral("bad reply: from another station");
        break;
    case EMBBADEXC:
    case EMBUNKEXC:
        r.detail = QStringLiteral("bad reply: an exception of unknown code");
        break;
    default:
        r.outcome = Outcome::NoReply;
        r.detail = QStringLiteral("no reply: %1").arg(QString::fromLocal8Bit(modbus_strerror(err)));
        break;
    }
    return r;
}

// How long the line stays quiet after a broadcast (plus the time of a short reply).
constexpr double BroadcastTurnaroundMicros = 100000;

} // namespace

QString ExceptionName(int code) {
    for (const ExceptionRow& e : Exceptions)
        if (e.code == code) return QString::fromLatin1(e.name);
    return QStringLiteral("unknown exception");
}

double CharacterMicros(int baud, char parity, int stopBits) {
    const int bits = 1 + 8 + (parity == 'N' ? 0 : 1) + stopBits;
    return bits * 1e6 / baud;
}

Master::~Master() {
    if (ctx_) {
        // A broadcast's frame leaves the port before the program ends.
        if (modbus_get_socket(ctx_) >= 0) tcdrain(modbus_get_socket(ctx_));
        modbus_close(ctx_);
        modbus_free(ctx_);
    }
}

OpenResult Master::Open(const Line& line) {
    line_ = line;
    const QByteArray dev = line.device.toLocal8Bit();
    // The kernel's exclusive mode does not keep root out; lock files do: the holder's keeps this
    // program off, and this program's keeps the window and other serial programs off.
    lock_.reset();
    tk86::LockAttempt lock = tk86::TakeDeviceLock(line.device);
    if (lock.holder)
        return {OpenFault::Busy,
                QStringLiteral("cannot open %1: %2").arg(line.device, tk86::BusyReason(*lock.holder))};
    if (!lock.note.isEmpty()) std::fprintf(stderr, "tk86-cli: %s\n", qUtf8Printable(lock.note));
    lock_ = std::move(lock.lock);
    ctx_ = modbus_new_rtu(dev.constData(), line.baud, line.parity, 8, line.stopBits);
    if (!ctx_)
        return {OpenFault::Other, QStringLiteral("cannot open %1: %2").arg(line.device, strerror(errno))};
    if (modbus_connect(ctx_) != 0) {
        const int err = errno;
        modbus_free(ctx_);
        ctx_ = nullptr;
        switch (err) {
        case ENOENT:
        case ENXIO:
        case ENODEV:
            return {OpenFault::Missing,
                    QStringLiteral("cannot open %1: missing (no such device)").arg(line.device)};
        case EBUSY:
            return {OpenFault::Busy,
                    QStringLiteral("cannot open %1: busy (another program has it open)").arg(line.device)};
        case EACCES:
        case EPERM:
            return {OpenFault::Permission,
                    QStringLiteral("cannot open %1: permission denied (is your user in the dialout group?)")
                        .arg(line.device)};
        case ENOTTY:
        case EINVAL:
            return {OpenFault::NotSerial,
                    QStringLiteral("cannot open %1: not a serial device").arg(line.device)};
        default:
            return {OpenFault::Other, QStringLiteral("cannot open %1: %2").arg(line.device, strerror(err))};
        }
    }
    const int fd = modbus_get_socket(ctx_);
    // Keeps other programs (not root's) off the line while this one talks on it.
    ioctl(fd, TIOCEXCL);
    if (!SetRate(line.baud)) {
        const int err = errno;
        modbus_close(ctx_);
        modbus_free(ctx_);
        ctx_ = nullptr;
        return {OpenFault::NotSerial, QStringLiteral("cannot open %1: cannot set %2 bit/s (%3)")
                                          .arg(line.device)
                                          .arg(line.baud)
                                          .arg(strerror(err))};
    }
    SetTimeoutMs(500);
    modbus_flush(ctx_);
    return {};
}

bool Master::SetRate(int baud) {
    line_.baud = baud;
    // libmodbus knows only termios's own rates; every rate is set here instead.
    if (!SetTerminalRate(modbus_get_socket(ctx_), baud)) return false;
    // Bytes of one reply follow each other closely; a pause longer than this ends the reply.
    const double ch = CharacterMicros(baud, line_.parity, line_.stopBits);
    const auto byteUs = static_cast<long>(50000 + 4 * ch);
    modbus_set_byte_timeout(ctx_, static_cast<uint32_t>(byteUs / 1000000),
                            static_cast<uint32_t>(byteUs % 1000000));
    return true;
}

void Master::SetStation(int address) {
    modbus_set_slave(ctx_, address);
}

void Master::SetTimeoutMs(int ms) {
    timeoutMs_ = ms;
    modbus_set_response_timeout(ctx_, static_cast<uint32_t>(ms / 1000),
                                static_cast<uint32_t>(ms % 1000) * 1000);
}

void Master::QuietLine() {
    // Modbus-RTU frames are apart by at least 3.5 character times of silence.
    const double quiet = 3.5 * CharacterMicros(line_.baud, line_.parity, line_.stopBits);
    const double wait = lastFrameEndMicros_ + quiet - NowMicros();
    if (lastFrameEndMicros_ > 0 && wait > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long>(wait)));
}

template <typename F> Reply Master::Transact(int requestBytes, F&& request) {
    Reply r;
    const double ch = CharacterMicros(line_.baud, line_.parity, line_.stopBits);
    for (int attempt = 0; attempt <= retries_; ++attempt) {
        QuietLine();
        // Whatever a late or broken reply left on the line belongs to no request of ours.
        modbus_flush(ctx_);
        const double sent = NowMicros();
        errno = 0;
        const int rc = request();
        const int err = errno;
        // Without a reply the line has been quiet since the request's last byte left.
        lastFrameEndMicros_ = err == ETIMEDOUT ? sent + requestBytes * ch : NowMicros();
        if (rc >= 0) return Reply{};
        r = Classify(err, timeoutMs_);
        // An exception is the module's answer: asking again gets the same one.
        if (r.outcome == Outcome::Exception) break;
    }
    return r;
}

Reply Master::Read(std::uint16_t reg, int count) {
    std::vector<std::uint16_t> values(static_cast<std::size_t>(count));
    Reply r = Transact(8, [&] { return modbus_read_registers(ctx_, reg, count, values.data()); });
    if (r.outcome == Outcome::Answered) r.values = values;
    return r;
}

Reply Master::Write(const profile::Write& w) {
    if (w.values.size() == 1)
        return Transact(8, [&] { return modbus_write_register(ctx_, w.reg, w.values.front()); });
    return Transact(9 + 2 * static_cast<int>(w.values.size()), [&] {
        return modbus_write_registers(ctx_, w.reg, static_cast<int>(w.values.size()), w.values.data());
    });
}

bool Master::SendOnly(const ByteArray& frame) {
    QuietLine();
    modbus_flush(ctx_);
    const int rc = modbus_send_raw_request(ctx_, frame.data(), static_cast<int>(frame.size()));
    tcdrain(modbus_get_socket(ctx_));
    // The turnaround delay: the modules act on a broadcast before the line carries anything else,
    // and whatever one of them says back meanwhile is dropped.
    const double ch = CharacterMicros(line_.baud, line_.parity, line_.stopBits);
    std::this_thread::sleep_for(
        std::chrono::microseconds(static_cast<long>(BroadcastTurnaroundMicros + 8 * ch)));
    modbus_flush(ctx_);
    lastFrameEndMicros_ = NowMicros();
    return rc >= 0;
}

} // namespace tk86::cli
