// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The local time zone, resolved once and again only when it changes. The C library reads the zone
// when first asked and then keeps it for localtime_r, so a process that runs for days never sees the
// system's zone change; calls that re-read it (tzset, mktime, and every local time conversion of
// Qt's) look at /etc/localtime each time. Here the zone is looked at again at most once a minute:
// when TZ or the file /etc/localtime (its link or the file it names) has changed since, it is read
// anew. Pure C++ over POSIX, no Qt.
#include <chrono>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>

namespace tk86 {

class LocalZone {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::seconds CheckInterval{60};

    // clock gives the time that spaces the checks (tests give a manual one); file is the system's
    // zone file.
    explicit LocalZone(Clock clock = std::chrono::steady_clock::now, std::string file = "/etc/localtime");

    // The local time of t, with its offset from UTC in tm_gmtoff.
    std::tm At(std::time_t t);

    // The one every caller shares.
    static LocalZone& System();

private:
    struct Source {
        bool hasTz = false;
        std::string tz;
        bool hasFile = false;
        long long dev = 0, ino = 0, mtime = 0, linkMtime = 0;
        bool operator==(const Source&) const = default;
    };
    Source Look() const;

    std::mutex mutex_;
    Clock clock_;
    std::string file_;
    bool resolved_ = false;
    std::chrono::steady_clock::time_point checkedAt_{};
    Source source_;
};

// LocalZone::System().At(t).
std::tm LocalTime(std::time_t t);

// ISO 8601 in local time with milliseconds and the local offset: "2026-12-31T13:05:09.042+01:00". The
// time stamp of every row the data logger and tk86-cli's watch write.
std::string IsoLocalTime(std::chrono::system_clock::time_point time);

} // namespace tk86
