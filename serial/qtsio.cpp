#include "serial/qtsio.h"

#include "serial/Global.h"
#include "serial/portmap.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QSerialPort>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#ifdef Q_OS_UNIX
#include <grp.h>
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
// A driver's input queue is finite: bytes that the reader leaves waiting beyond it are lost, the
// oldest first, as on a UART's overrun. Without a limit a flood of noise would still be read out
// poll by poll long after the line went quiet, and every reply meanwhile would be buried in it.
constexpr qint64 kInputQueueBytes = 4096;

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

QString DeviceGroup(const QString& path) {
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(QFileInfo(path).canonicalFilePath().toLocal8Bit().constData(), &st) == 0)
        if (const group* g = ::getgrgid(st.st_gid); g && g->gr_name && std::string(g->gr_name) != "root")
            return QString::fromLocal8Bit(g->gr_name);
#else
    Q_UNUSED(path);
#endif
    return QStringLiteral("dialout");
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
    case 0x18:
        return QSerialPort::EvenParity;
    case 0x08:
        return QSerialPort::OddParity;
    case 0x28:
        return QSerialPort::MarkParity;
    case 0x38:
        return QSerialPort::SpaceParity;
    default:
        return QSerialPort::NoParity;
    }
}

} // namespace

QString OpenFailureHint(int qtError, const QString& path) {
    switch (qtError) {
    case QSerialPort::PermissionError:
#ifdef Q_OS_UNIX
        return "permission denied: add your user to the " + DeviceGroup(path) + " group";
#else
        return "permission denied";
#endif
    case QSerialPort::DeviceNotFoundError:
        return QStringLiteral("no such device");
    case QSerialPort::OpenError:
        return QStringLiteral("device busy");
    default:
        return {};
    }
}

struct QtSerialLib::Handle {
    std::unique_ptr<QSerialPort> sp;
    bool pty = false;
    bool lost = false;
    QByteArray left; // what had arrived when the device went, still to be read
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
            if (it != handles_.end() && it->second->sp.get() == sp) it->second->left += sp->readAll();
            sp->close();
        },
        Qt::QueuedConnection);
}

int QtSerialLib::sio_open(int port) {
    const QString path = PortMap::Instance().Path(port);
    if (path.isEmpty()) return -1;
    if (handles_.count(port)) return -1; // already open here
    auto sp = std::make_unique<QSerialPort>(path);
    if (!sp->open(QIODevice::ReadWrite)) {
        ReportOpenFailure(path, sp->error(), sp->errorString());
        return -1;
    }
    auto h = std::make_unique<Handle>();
    h->pty = IsPtyDevice(*sp, path);
    QObject::connect(sp.get(), &QSerialPort::errorOccurred, [this, port](QSerialPort::SerialPortError e) {
        if (e == QSerialPort::ResourceError || e == QSerialPort::ReadError) Lose(port);
    });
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
    QSerialPort::FlowControl flow = QSerialPort::NoFlowControl;
    if ((mode & 3) && (mode & 12)) return -1; // one kind at a time
    if (mode & 3)
        flow = QSerialPort::HardwareControl;
    else if (mode & 12)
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
    if (const auto it = handles_.find(port); it != handles_.end() && it->second->lost) {
        // A device that went: first what it had delivered, then errors.
        Handle& lost = *it->second;
        if (lost.sp->isOpen()) lost.left += lost.sp->readAll();
        if (lost.left.isEmpty() || len == 0) return -1;
        const int n = static_cast<int>(std::min<qsizetype>(len, lost.left.size()));
        std::memcpy(buf, lost.left.constData(), static_cast<std::size_t>(n));
        lost.left.remove(0, n);
        return n;
    }
    Handle* h = Live(port);
    if (!h) return -1;
    if (len == 0 || h->sp->bytesAvailable() == 0) return 0;
    if (const qint64 excess = h->sp->bytesAvailable() - kInputQueueBytes; excess > 0) h->sp->skip(excess);
    const qint64 n = h->sp->read(reinterpret_cast<char*>(buf), len);
    return n < 0 ? -1 : static_cast<int>(n);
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
    while (sp.bytesToWrite() > 0 && left() > 0 && !h->lost) {
        if (!sp.waitForBytesWritten(left())) break;
    }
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

SerialLib& SystemSerialLib() {
    static QtSerialLib lib;
    return lib;
}

} // namespace tk86
