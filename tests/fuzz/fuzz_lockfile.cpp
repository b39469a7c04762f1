// SPDX-License-Identifier: GPL-3.0-or-later
// A serial lock file as any bytes, through the one reader the window and tk86-cli share:
// - the pid read is the rule worked out here: the first line (256 bytes at most), ASCII blanks
//   around it, 1 to 10 decimal digits of a value from 1 to 2^31-1; or, for four bytes without a line
//   end that are not all digits and spaces, those bytes as a native int above 0;
// - the same bytes as a device's lock file make a holder exactly when that pid is a live process,
//   and the holder is that pid (the folder is no shared one, so a live pid holds).
#include "serial/openfailure.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

bool Blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::optional<long> Expected(const std::string& s) {
    if (s.size() == 4 && s.find_first_not_of("0123456789 \t\n\v\f\r") != std::string::npos) {
        int v = 0;
        std::memcpy(&v, s.data(), 4);
        return v > 0 ? std::optional<long>(v) : std::nullopt;
    }
    std::string line = s.substr(0, s.find('\n'));
    if (line.size() > 256) return std::nullopt;
    std::size_t b = 0, e = line.size();
    while (b < e && Blank(line[b]))
        ++b;
    while (e > b && Blank(line[e - 1]))
        --e;
    line = line.substr(b, e - b);
    if (line.empty() || line.size() > 10 || line.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    long long v = 0;
    std::from_chars(line.data(), line.data() + line.size(), v);
    if (v < 1 || v > 2147483647LL) return std::nullopt;
    return static_cast<long>(v);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string s(reinterpret_cast<const char*>(data), size);
    const QByteArray content(s.data(), static_cast<qsizetype>(s.size()));
    const auto pid = tk86::LockFilePid(content);
    Check(pid == Expected(s));

    static QTemporaryDir dir;
    const QString device = QStringLiteral("/dev/tk86-fuzz");
    const QString file = QDir(dir.path()).filePath(QStringLiteral("LCK..tk86-fuzz"));
    {
        QFile f(file);
        Check(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        Check(f.write(content) == content.size());
    }
    const auto holder = tk86::LockHolder(device, {dir.path()});
    const bool alive = pid && (::kill(static_cast<pid_t>(*pid), 0) == 0 || errno == EPERM);
    Check(holder.has_value() == alive);
    if (holder) Check(holder->pid == *pid && holder->lockFile == file);
    return 0;
}
