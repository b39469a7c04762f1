// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/qtsio.h"

#include "serial/Global.h"
#include "serial/openfailure.h"
#include "serial/portmap.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSerialPort>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#ifdef Q_OS_UNIX
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/sysmacros.h>
#endif

namespace tk86 {

namespace {

constexpr std::uint32_t kDefaultWriteTimeout = 1000;
// QSerialPort's own read buffer. Unbounded, it takes in whatever a flood delivers between two polls
// and keeps the memory; bounded, it is emptied into the port's input queue at every arrival.
constexpr qint64 kDriverReadBytes = 4096;

// Linux numbers the slave ends of pseudo-terminals with majors 136 to 143.
bool IsPtyDevice(QSerialPort& sp, const QString& path) {
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::fstat(static_cast<int>(sp.handle()), &st) == 0 && S_ISCHR(st.st_mode)) {
#ifdef Q_OS_LINUX
        if (major(st.st_rdev) >= 136 && major(st.st_rdev) <= 143) return true;
#endif
    }
    const QString real = QFileInfo(path).canonicalFilePath();
    return real.startsWith("/dev/pts/") || real.startsWith("/dev/ttys");
#else
    Q_UNUSED(sp);
    Q_UNUSED(path);
    return false;
#endif
}

// Tells once per device why it would not open; the window never shows this.
void ReportOpenFailure(const QString& path, int qtError, const QString& qtText) {
    static std::set<QString> told;
    if (!told.insert(path).second) return;
    QString reason = OpenFailureHint(qtError, path);
    if (reason.isEmpty()) reason = qtText;
    std::fprintf(stderr, "tk86: %s: %s\n", qUtf8Printable(path), qUtf8Printable(reason));
}

QSerialPort::Parity ParityOf(int mode) {
    switch (mode & Global::ParityMask) {
    case Global::ParityEven:
        return QSerialPort::EvenParity;
    case Global::ParityOdd:
        return QSerialPort::OddParity;
    case Global::ParityMark:
        return QSerialPort::MarkParity;
    case Global::ParitySpace:
        return QSerialPort::SpaceParity;
    default:
        return QSerialPort::NoParity;
    }
}

// Only the system tells that a device went: a hang-up or an error on its descriptor, or its node
// gone. A failed read alone does not: a read notification whose bytes a write's wait has already
// taken in reads nothing, and that is a healthy line.
bool DeviceGone(QSerialPort& sp, const QString& path) {
#ifdef Q_OS_UNIX
    const int fd = static_cast<int>(sp.handle());
    if (fd < 0) return true;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) < 0) return errno != EINTR && errno != EAGAIN;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return true;
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) != 0 && (errno == ENOENT || errno == ENODEV);
#else
    Q_UNUSED(path);
    return !sp.isOpen();
#endif
}

} // namespace

struct QtSerialLib::Handle {
    std::unique_ptr<QSerialPort> sp;
    QString path;
    bool pty = false;
    bool lost = false;
    // The port's input queue: arrived bytes not read yet, in arrival order, at most InputQueueBytes
    // (also what had arrived when the device went).
    QByteArray in;
    // Resource errors in a row with no byte read between them (see OnError).
    int resourceErrors = 0;
    std::uint32_t writeTimeout = kDefaultWriteTimeout;
};

QtSerialLib::QtSerialLib() {
    Global::InitTables();
}

QtSerialLib::~QtSerialLib() = default;

QtSerialLib::Handle* QtSerialLib::Live(int port) {
    const auto it = handles_.find(port);
    if (it == handles_.end() || it->second->lost || !it->second->sp->isOpen()) return nullptr;
    return it->second.get();
}

bool QtSerialLib::IsPseudoTerminal(int port) const {
    const auto it = handles_.find(port);
    return it != handles_.end() && it->second->pty;
}

bool QtSerialLib::IsLost(int port) const {
    const auto it = handles_.find(port);
    return it != handles_.end() && it->second->lost;
}

// Moves what QSerialPort has read into the input queue; past a full queue the newest bytes are
// dropped. Reading until QSerialPort has nothing left also re-arms its read notification, which it
// turns off when its bounded buffer fills.
void QtSerialLib::Pump(Handle& h) {
    QSerialPort& sp = *h.sp;
    if (!sp.isOpen()) return;
    char chunk[1024];
    for (;;) {
        const qint64 n = sp.read(chunk, sizeof chunk);
        if (n <= 0) break;
        h.resourceErrors = 0;
        const qint64 room = InputQueueBytes - h.in.size();
        if (room > 0) h.in.append(chunk, std::min(n, room));
    }
}

// The device went away: stop listening to it at once (QSerialPort would otherwise report the same
// read error again on every pass of the event loop) and fail every call until sio_close.
void QtSerialLib::Lose(int port) {
    const auto it = handles_.find(port);
    if (it == handles_.end() || it->second->lost) return;
    Handle& h = *it->second;
    h.lost = true;
    // Closing inside QSerialPort's own notification is not safe; close on the next pass instead.
    // Bytes that arrived before it went are kept for the reader, as a driver keeps its input queue.
    QPointer<QSerialPort> sp = h.sp.get();
    QMetaObject::invokeMethod(
        sp,
        [this, port, sp] {
            if (!sp) return;
            const auto it = handles_.find(port);
            if (it != handles_.end() && it->second->sp.get() == sp) Pump(*it->second);
            sp->close();
        },
        Qt::QueuedConnection);
}

void QtSerialLib::OnError(int port, int error) {
    if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError) return;
    const auto it = handles_.find(port);
    if (it == handles_.end() || it->second->lost) return;
    Handle& h = *it->second;
    // A resource error that the system does not confirm is believed once it keeps coming back.
    constexpr int kUnconfirmedResourceErrors = 3;
    const bool repeated =
        error == QSerialPort::ResourceError && ++h.resourceErrors >= kUnconfirmedResourceErrors;
    if (repeated || DeviceGone(*h.sp, h.path)) {
        Lose(port);
        return;
    }
    // A read that found nothing (the bytes already taken, or "try again"): carry on listening.
    h.sp->clearError();
    Pump(h);
}

int QtSerialLib::sio_open(int port) {
    const QString path = PortMap::Instance().Path(port);
    if (path.isEmpty()) return -1;
    if (handles_.count(port)) return -1; // already open here
    auto sp = std::make_unique<QSerialPort>(path);
    sp->setReadBufferSize(kDriverReadBytes);
    if (!sp->open(QIODevice::ReadWrite)) {
        ReportOpenFailure(path, sp->error(), sp->errorString());
        return -1;
    }
    auto h = std::make_unique<Handle>();
    h->path = path;
    h->pty = IsPtyDevice(*sp, path);
    h->in.reserve(InputQueueBytes);
    Handle* raw = h.get();
    QObject::connect(sp.get(), &QSerialPort::errorOccurred,
                     [this, port](QSerialPort::SerialPortError e) { OnError(port, e); });
    QObject::connect(sp.get(), &QSerialPort::readyRead, [raw] {
        if (!raw->lost) Pump(*raw);
    });
    // What the device held before this open is no reply to anything of this process.
    sp->clear(QSerialPort::AllDirections);
    h->sp = std::move(sp);
    handles_[port] = std::move(h);
    return 0;
}

int QtSerialLib::sio_close(int port) {
    const auto it = handles_.find(port);
    if (it == handles_.end()) return -1;
    it->second->sp->close();
    handles_.erase(it);
    return 0;
}

int QtSerialLib::sio_ioctl(int port, int baud, int mode) {
    Handle* h = Live(port);
    const int rate = Global::CodeToBaud(baud);
    if (!h || rate <= 0) return -1;
    QSerialPort& sp = *h->sp;
    if (!sp.setBaudRate(rate)) return -1;
    if (!sp.setDataBits(static_cast<QSerialPort::DataBits>(5 + (mode & Global::DataBitsMask)))) return -1;
    if (!sp.setStopBits((mode & Global::StopBitsMask) ? QSerialPort::TwoStop : QSerialPort::OneStop))
        return -1;
    // A pseudo-terminal drops the parity bits it is given.
    if (!sp.setParity(ParityOf(mode)) && !h->pty) return -1;
    return 0;
}

int QtSerialLib::sio_flowctrl(int port, int mode) {
    Handle* h = Live(port);
    if (!h) return -1;
    const bool hardware = mode & Global::HardwareFlowBits;
    const bool software = mode & Global::SoftwareFlowBits;
    if (hardware && software) return -1; // one kind at a time
    QSerialPort::FlowControl flow = QSerialPort::NoFlowControl;
    if (hardware)
        flow = QSerialPort::HardwareControl;
    else if (software)
        flow = QSerialPort::SoftwareControl;
    return h->sp->setFlowControl(flow) ? 0 : -1;
}

// A pseudo-terminal has no modem lines; there a refusal is what the device is, not a fault.
int QtSerialLib::sio_DTR(int port, int mode) {
    Handle* h = Live(port);
    if (!h) return -1;
    return h->sp->setDataTerminalReady(mode != 0) || h->pty ? 0 : -1;
}

int QtSerialLib::sio_RTS(int port, int mode) {
    Handle* h = Live(port);
    if (!h) return -1;
    return h->sp->setRequestToSend(mode != 0) || h->pty ? 0 : -1;
}

int QtSerialLib::sio_getbaud(int port) {
    Handle* h = Live(port);
    return h ? static_cast<int>(h->sp->baudRate()) : -1;
}

int QtSerialLib::sio_read(int port, std::uint8_t* buf, int len) {
    if (len < 0) return -1;
    const auto it = handles_.find(port);
    if (it == handles_.end()) return -1;
    Handle& h = *it->second;
    if (!h.lost && !h.sp->isOpen()) return -1;
    Pump(h);
    // A device that went: first what it had delivered, then errors.
    if (h.in.isEmpty()) return h.lost ? -1 : 0;
    const int n = static_cast<int>(std::min<qsizetype>(len, h.in.size()));
    std::memcpy(buf, h.in.constData(), static_cast<std::size_t>(n));
    h.in.remove(0, n);
    return n;
}

int QtSerialLib::sio_write(int port, const std::uint8_t* buf, int len) {
    Handle* h = Live(port);
    if (!h || len < 0) return -1;
    if (len == 0) return 0;
    QSerialPort& sp = *h->sp;
    const qint64 queued = sp.write(reinterpret_cast<const char*>(buf), len);
    if (queued < 0) return -1;
    QElapsedTimer clock;
    clock.start();
    const auto left = [&] { return static_cast<int>(h->writeTimeout) - static_cast<int>(clock.elapsed()); };
    // The wait gives up early when a read during it finds nothing; that is no reason to stop writing.
    while (sp.bytesToWrite() > 0 && left() > 0 && !h->lost) {
        if (!sp.waitForBytesWritten(left()) && sp.bytesToWrite() > 0) QThread::msleep(1);
    }
    if (h->lost) return -1;
    const qint64 unsent = sp.bytesToWrite();
    if (unsent > 0) sp.clear(QSerialPort::Output); // what missed the timeout must not go out later
#if defined(Q_OS_UNIX) && defined(TIOCOUTQ)
    // Wait until the driver has put the bytes on the line.
    int outq = 0;
    while (!h->lost && sp.isOpen() && ::ioctl(static_cast<int>(sp.handle()), TIOCOUTQ, &outq) == 0 &&
           outq > 0 && left() > 0)
        QThread::msleep(1);
#endif
    if (h->lost) return -1;
    return static_cast<int>(queued - unsent);
}

int QtSerialLib::sio_GetWriteTimeouts(int port, std::uint32_t* timeoutMs) {
    Handle* h = Live(port);
    if (!h || !timeoutMs) return -1;
    *timeoutMs = h->writeTimeout;
    return 0;
}

int QtSerialLib::sio_SetWriteTimeouts(int port, std::uint32_t timeoutMs) {
    Handle* h = Live(port);
    if (!h) return -1;
    h->writeTimeout = timeoutMs;
    return 0;
}

int QtSerialLib::sio_flush(int port, int func) {
    Handle* h = Live(port);
    if (!h || func < FlushInput || func > FlushBoth) return -1;
    QSerialPort::Directions dirs = QSerialPort::AllDirections;
    if (func == FlushInput) dirs = QSerialPort::Input;
    if (func == FlushOutput) dirs = QSerialPort::Output;
    if (func != FlushOutput) {
        // The queue here, QSerialPort's buffer, and the driver's and system's queues (tcflush).
        Pump(*h);
        h->in.clear();
    }
    return h->sp->clear(dirs) ? 0 : -1;
}

QtSerialLib& SystemQtSerialLib() {
    static QtSerialLib lib;
    return lib;
}

} // namespace tk86
