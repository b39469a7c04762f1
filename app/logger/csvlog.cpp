// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/logger/csvlog.h"
#include "app/logger/localzone.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tk86::logger {

std::string CsvHeader() {
    return "time,CH1,CH2,CH3,CH4,device_temp\n";
}

std::string IsoLocalTime(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(time.time_since_epoch()).count();
    // Floor division, so times before 1970 still get 0..999 milliseconds.
    long long secs = ms / 1000;
    int millis = static_cast<int>(ms % 1000);
    if (millis < 0) {
        millis += 1000;
        --secs;
    }
    const std::time_t t = static_cast<std::time_t>(secs);
    std::tm local{};
    local = LocalTime(t);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
    const long offset = local.tm_gmtoff;
    const long absOffset = offset < 0 ? -offset : offset;
    char out[64];
    std::snprintf(out, sizeof out, "%s.%03d%c%02ld:%02ld", stamp, millis, offset < 0 ? '-' : '+',
                  absOffset / 3600, (absOffset % 3600) / 60);
    return out;
}

std::string TenthsText(int tenths) {
    const int whole = tenths / 10;
    const int frac = (tenths < 0 ? -tenths : tenths) % 10;
    std::string text = (tenths < 0 && whole == 0) ? "-0" : std::to_string(whole);
    return text + "." + std::to_string(frac);
}

std::optional<int> ParseTenths(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const bool negative = text.front() == '-';
    if (negative) text.remove_prefix(1);
    const auto point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view frac =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (whole.empty() || (point != std::string_view::npos && frac.size() != 1)) return std::nullopt;
    int w = 0;
    const auto [end, ec] = std::from_chars(whole.data(), whole.data() + whole.size(), w);
    if (ec != std::errc() || end != whole.data() + whole.size() || w > 100000) return std::nullopt;
    int f = 0;
    if (!frac.empty()) {
        if (frac[0] < '0' || frac[0] > '9') return std::nullopt;
        f = frac[0] - '0';
    }
    const int value = w * 10 + f;
    return negative ? -value : value;
}

std::string CsvLine(const LogRow& row) {
    std::string line = IsoLocalTime(row.time);
    for (const auto& v : row.tenths) {
        line += ',';
        if (v) line += TenthsText(*v);
    }
    line += '\n';
    return line;
}

CsvFile::~CsvFile() {
    Close();
}

namespace {
std::string ErrorText(int error) {
    return std::strerror(error);
}
} // namespace

std::string CsvFile::Open(const std::string& path) {
    Close();
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return ErrorText(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : (errno ? errno : EINVAL);
        ::close(fd);
        return ErrorText(error);
    }
    fd_ = fd;
    std::string start;
    if (st.st_size == 0) {
        start = CsvHeader();
    } else {
        char last = '\n';
        if (::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n') start = "\n";
    }
    if (start.empty()) return {};
    std::string error = Write(start);
    if (!error.empty()) Close();
    return error;
}

std::string CsvFile::Append(const LogRow& row) {
    if (fd_ < 0) return ErrorText(EBADF);
    return Write(CsvLine(row));
}

std::string CsvFile::Write(std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd_, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return ErrorText(errno);
        }
        if (n == 0) return ErrorText(ENOSPC);
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

void CsvFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

} // namespace tk86::logger
