// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/logger/csvfile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace tk86::logger {

namespace {

// A cut row or header is never longer than this (a row of five cells is at most 69 bytes, 105 with
// every channel in its limits cell).
constexpr std::size_t MaxCutLine = 128;
// The first line is looked at for the limits column up to this length, its line end included.
constexpr std::size_t MaxHeaderLine = 256;
constexpr std::size_t Chunk = 4096;

CsvResult Failed(int error) {
    return {CsvFault::System, error};
}

// Regular files only; what else a path can name, by its mode.
CsvFault KindFault(mode_t mode) {
    if (S_ISREG(mode)) return CsvFault::None;
    if (S_ISDIR(mode)) return CsvFault::Folder;
    if (S_ISFIFO(mode)) return CsvFault::Fifo;
    if (S_ISSOCK(mode)) return CsvFault::Socket;
    return CsvFault::Device;
}

// Could `text` be the start of a limits cell: marks "CH1 high", "CH3 low" between semicolons?
bool CanBeLimitsCell(std::string_view text) {
    for (;;) {
        const std::size_t semi = text.find(';');
        const std::string_view mark = text.substr(0, semi);
        bool fits = false;
        for (int channel = 1; channel <= 4 && !fits; ++channel) {
            for (const char* side : {" low", " high"}) {
                const std::string whole = "CH" + std::to_string(channel) + side;
                // Only the last mark can be cut short.
                if (semi == std::string_view::npos ? std::string_view(whole).substr(0, mark.size()) == mark
                                                   : mark == whole)
                    fits = true;
            }
        }
        if (!fits) return false;
        if (semi == std::string_view::npos) return true;
        text.remove_prefix(semi + 1);
    }
}

// Could `text` (NULs left out) be the start of one of this log's lines: a header, or a row of
// "YYYY-MM-DDTHH:MM:SS.mmm+HH:MM", up to five cells of tenths (six with the station's) and the
// limits cell?
bool CanBeCutLine(std::string_view text) {
    if (text.size() > MaxCutLine) return false;
    for (const bool station : {false, true})
        for (const bool limits : {false, true})
            if (std::string_view(CsvHeader(CsvColumns{station, limits})).substr(0, text.size()) == text)
                return true;
    // '#' a digit, 's' a sign.
    constexpr std::string_view Time = "####-##-##T##:##:##.###s##:##";
    std::size_t i = 0;
    for (; i < text.size() && i < Time.size(); ++i) {
        const char c = text[i], t = Time[i];
        const bool fits = t == '#' ? (c >= '0' && c <= '9') : t == 's' ? (c == '+' || c == '-') : c == t;
        if (!fits) return false;
    }
    enum class At { Cell, Start, Minus, Whole, Point, Tenth } at = At::Cell;
    int cells = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        const bool digit = c >= '0' && c <= '9';
        // A cell ends after its tenth or after a whole number ("25" for 25.0).
        if (c == ',' && (at == At::Cell || at == At::Start || at == At::Whole || at == At::Tenth)) {
            // After five cells the limits cell, or the last value of a row with the station column.
            if (cells == 6 || (cells == 5 && CanBeLimitsCell(text.substr(i + 1))))
                return CanBeLimitsCell(text.substr(i + 1));
            ++cells;
            at = At::Start;
        } else if (at == At::Start && c == '-') {
            at = At::Minus;
        } else if ((at == At::Start || at == At::Minus || at == At::Whole) && digit) {
            at = At::Whole;
        } else if (at == At::Whole && c == '.') {
            at = At::Point;
        } else if (at == At::Point && digit) {
            at = At::Tenth;
        } else {
            return false;
        }
    }
    return true;
}

// The process holding a flock on the file, as /proc/locks names it; 0 when it does not.
long LockHolder(dev_t dev, ino_t ino) {
    std::FILE* locks = std::fopen("/proc/locks", "re");
    if (!locks) return 0;
    long holder = 0;
    char line[256];
    while (holder == 0 && std::fgets(line, sizeof line, locks)) {
        // "1: FLOCK  ADVISORY  WRITE 2345 fd:01:1234567 0 EOF"; waiters have "->" before the kind.
        char kind[16] = {};
        long pid = 0;
        unsigned high = 0, low = 0;
        unsigned long long inode = 0;
        if (std::sscanf(line, "%*d: %15s %*s %*s %ld %x:%x:%llu", kind, &pid, &high, &low, &inode) == 5 &&
            std::strcmp(kind, "FLOCK") == 0 && high == major(dev) && low == minor(dev) && inode == ino)
            holder = pid;
    }
    std::fclose(locks);
    return holder;
}

std::string ProcessName(long pid) {
    std::FILE* comm = std::fopen(("/proc/" + std::to_string(pid) + "/comm").c_str(), "re");
    if (!comm) return {};
    char name[64] = {};
    const bool read = std::fgets(name, sizeof name, comm) != nullptr;
    std::fclose(comm);
    std::string text = read ? name : "";
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

} // namespace

std::string LockHolderName(long pid) {
    return pid > 0 ? ProcessName(pid) : std::string();
}

CsvFile::~CsvFile() {
    Close();
}

// Is `line` a header of this log, and with the station column?
static std::optional<bool> HeaderStation(std::string_view line) {
    for (const bool station : {false, true})
        for (const bool limits : {false, true}) {
            const std::string header = CsvHeader(CsvColumns{station, limits});
            if (line == std::string_view(header).substr(0, header.size() - 1)) return station;
        }
    return std::nullopt;
}

CsvResult CsvFile::Open(const std::string& path, bool limitsColumn, bool stationColumn) {
    Close();
    // The type first: opening a device or a pipe read-write could wait, or raise a modem line.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (const CsvFault kind = KindFault(st.st_mode); kind != CsvFault::None) return {kind};
    } else if (errno != ENOENT) {
        return Failed(errno);
    }
    const int fd =
        ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    if (fd < 0) return Failed(errno);
    // What was opened, should the path have changed since.
    CsvResult refused;
    if (::fstat(fd, &st) != 0)
        refused = Failed(errno);
    else if (const CsvFault kind = KindFault(st.st_mode); kind != CsvFault::None)
        refused = {kind};
    else if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        refused = errno == EWOULDBLOCK ? CsvResult{CsvFault::Locked, 0, LockHolder(st.st_dev, st.st_ino)}
                                       : Failed(errno);
    if (!refused.ok()) {
        ::close(fd);
        return refused;
    }
    fd_ = fd;
    path_ = path;
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    dirty_ = false;
    askLimits_ = limitsColumn;
    askStation_ = stationColumn;
    limits_ = limitsColumn;
    station_ = stationColumn;
    // Looked at before anything is mended: a refused file stays as it is.
    const std::optional<std::string> first = FirstLine();
    if (const auto station = first ? HeaderStation(*first) : std::nullopt;
        station && *station != stationColumn) {
        Release();
        return {CsvFault::OtherHeader};
    }
    bool headerWritten = false;
    CsvResult result = MendTail(st.st_size, headerWritten);
    if (!result.ok()) {
        Release();
        return result;
    }
    if (!headerWritten) {
        // Read again: a lone unfinished line has been ended since.
        const std::optional<std::string> line = first ? first : FirstLine();
        constexpr std::string_view Column = ",limits";
        limits_ =
            line && line->size() >= Column.size() && line->substr(line->size() - Column.size()) == Column;
    }
    return result;
}

CsvResult CsvFile::WriteHeader() {
    return Write(CsvHeader(CsvColumns{station_, limits_}), 0);
}

std::optional<std::string> CsvFile::FirstLine() const {
    std::array<char, MaxHeaderLine> head{};
    ssize_t n = 0;
    do {
        n = ::pread(fd_, head.data(), head.size(), 0);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return std::nullopt;
    std::string_view line(head.data(), static_cast<std::size_t>(n));
    const std::size_t end = line.find('\n');
    if (end == std::string_view::npos) return std::nullopt; // longer than any header, or unfinished
    line = line.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return std::string(line);
}

// A last line without its line end is dropped when it can be a cut line of this log (NUL bytes,
// which a power cut leaves where blocks were not written, count as nothing); another program's is
// kept and ended. A file left empty gets the header.
CsvResult CsvFile::MendTail(off_t size, bool& headerWritten) {
    off_t end = size; // just past the last line end
    std::string tail; // the unfinished line's bytes other than NUL, last first
    bool foreign = false;
    std::array<char, Chunk> buf{};
    while (end > 0 && !foreign) {
        const off_t from = end > static_cast<off_t>(Chunk) ? end - static_cast<off_t>(Chunk) : 0;
        const ssize_t n = ::pread(fd_, buf.data(), static_cast<std::size_t>(end - from), from);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Failed(errno);
        if (n != end - from) return Failed(EIO); // shrunk under us: cannot be told apart
        std::size_t k = static_cast<std::size_t>(n);
        bool found = false;
        for (; k > 0; --k) {
            const char c = buf[k - 1];
            if (c == '\n') {
                found = true;
                break;
            }
            if (c == '\0') continue;
            tail += c;
            // Longer than any line of this log: no need to look further back.
            if (tail.size() > MaxCutLine) {
                foreign = true;
                break;
            }
        }
        end = from + static_cast<off_t>(k);
        if (found) break;
    }
    if (foreign || end < size) {
        std::reverse(tail.begin(), tail.end());
        if (foreign || !CanBeCutLine(tail)) return Write("\n", size);
        if (::ftruncate(fd_, end) != 0) return Failed(errno);
        CsvResult result;
        if (end == 0) {
            result = WriteHeader();
            headerWritten = true;
        }
        result.dropped = static_cast<std::size_t>(size - end);
        return result;
    }
    if (size == 0) {
        headerWritten = true;
        return WriteHeader();
    }
    return {};
}

CsvResult CsvFile::Append(const LogRow& row, std::string_view limits) {
    if (fd_ < 0) return Failed(EBADF);
    CsvResult result;
    struct stat at {};
    if (::stat(path_.c_str(), &at) != 0 || at.st_dev != dev_ || at.st_ino != ino_) {
        // Deleted, renamed or replaced: the rows go on where the user looks for them.
        const std::string path = path_;
        Close();
        result = Open(path, askLimits_, askStation_);
        result.reopened = true;
        if (!result.ok()) return result;
    }
    struct stat open {};
    if (::fstat(fd_, &open) != 0) {
        result.fault = CsvFault::System;
        result.error = errno;
        return result;
    }
    const CsvResult written = Write(CsvLine(row, CsvColumns{station_, limits_}, limits), open.st_size);
    result.fault = written.fault;
    result.error = written.error;
    return result;
}

// Appends `data` to the file, which ends at `start`; a write that stops part-way is cut back off.
CsvResult CsvFile::Write(std::string_view data, off_t start) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd_, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            if (done > 0) {
                // Back to the row's start; should that fail too, the next open drops the cut line.
                const int undone = ::ftruncate(fd_, start);
                static_cast<void>(undone);
            }
            return Failed(error);
        }
        done += static_cast<std::size_t>(n);
        dirty_ = true;
    }
    return {};
}

CsvResult CsvFile::Sync() {
    if (fd_ < 0 || !dirty_) return {};
    while (::fdatasync(fd_) != 0) {
        if (errno != EINTR) return Failed(errno);
    }
    dirty_ = false;
    ++syncs_;
    return {};
}

CsvResult CsvFile::Close() {
    const CsvResult synced = Sync();
    Release();
    return synced;
}

void CsvFile::Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    dirty_ = false;
    limits_ = false;
    station_ = false;
}

} // namespace tk86::logger
