// SPDX-License-Identifier: GPL-3.0-or-later
// Reception through the production serial layer (the one over QSerialPort) on a pseudo-terminal
// pair: the fuzzer's bytes arrive on the line in bursts of its choosing, between reads of any
// length, changes of the line settings, writes the other way, and closes and reopens. What the
// layer hands out must be what arrived, in order: exactly, while no more than the layer's input
// limit ever waited unread; otherwise what arrived less some of it (the layer drops the oldest), and
// never a byte that did not arrive. Reads never return more than asked, nor an error while the port
// is open. Bytes the layer writes reach the other end unchanged.
//
// Input: a list of operations, each an opcode byte and its argument bytes (see the switch).
#include "serial/Global.h"
#include "serial/siolib.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Port = 1;
// Arrived but unread: up to this many, nothing may be lost.
constexpr std::size_t NoLossBytes = 4096;
constexpr int QuietMs = 60;    // settling: this long without a new byte ends the wait
constexpr int SettleMs = 3000; // and never longer than this

void Check(bool ok) {
    if (!ok) std::abort();
}

using Bytes = std::vector<std::uint8_t>;

// The pair, made once per process: the port map reads TK86_PORTS when first used.
struct Line {
    int master = -1;
    int slave = -1; // kept open, so the terminal lives on between the layer's opens
    Line() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        Check(master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0);
        const char* name = ::ptsname(master);
        Check(name != nullptr);
        ::setenv("TK86_PORTS", name, 1);
        slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
        Check(slave >= 0);
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    }
};

Line& TheLine() {
    static int argc = 1;
    static char name[] = "fuzz_reception";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static Line line;
    return line;
}

int Code(int index, const std::array<std::int16_t, 2>& codes) {
    return codes[static_cast<std::size_t>(index) % codes.size()];
}

class Run {
public:
    explicit Run(Line& line) : line_(line), lib_(tk86::SystemSerialLib()) { Open(); }
    ~Run() {
        if (open_) lib_.sio_close(Port);
        Flush();
    }

    void Feed(const Bytes& b) {
        if (!open_) return; // a closed port's terminal is cooked: nothing is sent to it
        unsent_.insert(unsent_.end(), b.begin(), b.end());
        Pump();
    }

    void Read(int len) {
        Pump();
        QCoreApplication::processEvents();
        Take(len);
    }

    void Configure(std::uint8_t rate, std::uint8_t frame) {
        if (!open_) return;
        const int baud = tk86::Global::BaudCodes[rate % tk86::Global::BaudCodes.size()];
        const int mode = tk86::Global::DataBitsCodes[3] | Code(frame, tk86::Global::StopBitsCodes) |
                         tk86::Global::ParityCodes[(frame >> 1) % tk86::Global::ParityCodes.size()];
        lib_.sio_ioctl(Port, baud, mode); // a rate the table lacks is refused; the line stays as it was
    }

    void Write(const Bytes& b) {
        if (!open_ || b.empty()) return;
        Check(lib_.sio_write(Port, b.data(), static_cast<int>(b.size())) == static_cast<int>(b.size()));
        Bytes heard;
        QElapsedTimer t;
        t.start();
        std::uint8_t buf[256];
        while (heard.size() < b.size() && t.elapsed() < SettleMs) {
            const ssize_t n = ::read(line_.master, buf, sizeof buf);
            if (n > 0)
                heard.insert(heard.end(), buf, buf + n);
            else
                ::usleep(200);
        }
        Check(heard == b);
    }

    void Reopen() {
        if (open_) {
            Settle();
            Verify();
            Check(lib_.sio_close(Port) == 0);
            open_ = false;
            Flush();
        } else {
            Open();
        }
    }

    void Finish() {
        if (!open_) return;
        Settle();
        Verify();
    }

private:
    void Open() {
        Flush();
        open_ = lib_.sio_open(Port) == 0;
        Check(open_);
        Configure(5, 0);
    }

    // Nothing of a finished stretch is left on the line: not in the fuzzer, the terminal, or on
    // the way back.
    void Flush() {
        unsent_.clear();
        fed_.clear();
        got_.clear();
        mayDrop_ = false;
        ::tcflush(line_.slave, TCIOFLUSH);
        std::uint8_t buf[256];
        while (::read(line_.master, buf, sizeof buf) > 0) {
        }
    }

    // What the terminal takes of the bytes still to send.
    void Pump() {
        while (!unsent_.empty()) {
            std::uint8_t chunk[512];
            const std::size_t n = std::min(unsent_.size(), sizeof chunk);
            std::copy_n(unsent_.begin(), n, chunk);
            const ssize_t w = ::write(line_.master, chunk, n);
            if (w <= 0) break; // full: the layer must read first
            fed_.insert(fed_.end(), chunk, chunk + w);
            unsent_.erase(unsent_.begin(), unsent_.begin() + w);
        }
        if (fed_.size() - got_.size() > NoLossBytes) mayDrop_ = true;
    }

    std::size_t Take(int len) {
        std::vector<std::uint8_t> buf(static_cast<std::size_t>(std::max(len, 1)));
        const int n = lib_.sio_read(Port, buf.data(), len);
        if (!open_) {
            Check(n <= 0); // a closed port gives nothing
            return 0;
        }
        Check(n >= 0 && n <= len);
        got_.insert(got_.end(), buf.begin(), buf.begin() + n);
        Check(got_.size() <= fed_.size());
        return static_cast<std::size_t>(n);
    }

    // Reads until everything sent has come out, or the line has been quiet a while.
    void Settle() {
        QElapsedTimer total, quiet;
        total.start();
        quiet.start();
        while (total.elapsed() < SettleMs) {
            Pump();
            QCoreApplication::processEvents();
            if (Take(4096) > 0) quiet.restart();
            if (unsent_.empty() && got_.size() == fed_.size()) return;
            if (unsent_.empty() && quiet.elapsed() > QuietMs && mayDrop_) return;
            ::usleep(200);
        }
    }

    void Verify() {
        if (!mayDrop_) {
            Check(unsent_.empty() && got_ == fed_);
            return;
        }
        // In order, and only what arrived.
        std::size_t at = 0;
        for (std::uint8_t b : got_) {
            while (at < fed_.size() && fed_[at] != b)
                ++at;
            Check(at < fed_.size());
            ++at;
        }
    }

    Line& line_;
    tk86::SerialLib& lib_;
    bool open_ = false;
    std::deque<std::uint8_t> unsent_;
    Bytes fed_, got_;
    bool mayDrop_ = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Line& line = TheLine();
    tk86::Global::InitTables();
    Run run(line);
    std::size_t i = 0;
    auto next = [&]() -> std::uint8_t { return i < size ? data[i++] : 0; };
    while (i < size) {
        const std::uint8_t op = next();
        switch (op % 8) {
        case 0:
        case 1: { // a short burst: count, then the bytes
            const std::size_t n = std::min<std::size_t>(next() % 128, size - i);
            run.Feed(Bytes(data + i, data + i + n));
            i += n;
            break;
        }
        case 2: { // a long burst of one byte value, up to 16 KiB
            const std::size_t n = static_cast<std::size_t>(next()) * 64;
            run.Feed(Bytes(n, next()));
            break;
        }
        case 3:
        case 4: // a read of 0 to 255 bytes
            run.Read(next());
            break;
        case 5: {
            const std::uint8_t rate = next();
            run.Configure(rate, next());
            break;
        }
        case 6: { // the other way: count, then the bytes
            const std::size_t n = std::min<std::size_t>(next() % 64, size - i);
            run.Write(Bytes(data + i, data + i + n));
            i += n;
            break;
        }
        case 7:
            run.Reopen();
            break;
        }
    }
    run.Finish();
    return 0;
}
