// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/localzone.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <utility>

namespace tk86 {

// Turns times into local time and ISO stamps while following changes of the zone. IsoLocalTime
// goes through LocalTime to the shared System() object, whose At compares a new Look with the
// source remembered from the last reading and calls tzset only when the two differ. One mutex
// covers that state and the conversion, so threads can share the object.
LocalZone::LocalZone(Clock clock, std::string file) : clock_(std::move(clock)), file_(std::move(file)) {}

LocalZone::Source LocalZone::Look() const {
    // An unset TZ or an absent file keeps the defaults, so its appearing or vanishing also counts
    // as a change.
    Source s;
    if (const char* tz = std::getenv("TZ")) {
        s.hasTz = true;
        s.tz = tz;
    }
    struct stat st {};
    if (::stat(file_.c_str(), &st) == 0) {
        s.hasFile = true;
        s.dev = static_cast<long long>(st.st_dev);
        s.ino = static_cast<long long>(st.st_ino);
        s.mtime = static_cast<long long>(st.st_mtime);
    }
    // A zone changed by pointing the link elsewhere shows in the link's own time.
    if (::lstat(file_.c_str(), &st) == 0) s.linkMtime = static_cast<long long>(st.st_mtime);
    return s;
}

std::tm LocalZone::At(std::time_t t) {
    std::lock_guard lock(mutex_);
    const auto now = clock_();
    // After a check at 0 s, a call at 59 s keeps the zone and one at 60 s looks again.
    if (!resolved_ || now - checkedAt_ >= CheckInterval) {
        Source seen = Look();
        if (!resolved_ || !(seen == source_)) {
            ::tzset(); // the one place the zone is read again
            source_ = std::move(seen);
        }
        resolved_ = true;
        checkedAt_ = now;
    }
    std::tm local{};
    ::localtime_r(&t, &local);
    return local;
}

LocalZone& LocalZone::System() {
    static LocalZone zone;
    return zone;
}

std::tm LocalTime(std::time_t t) {
    return LocalZone::System().At(t);
}

std::string IsoLocalTime(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(time.time_since_epoch()).count();
    // Floor division, so times before 1970 still get 0..999 milliseconds.
    long long secs = ms / 1000;
    int millis = static_cast<int>(ms % 1000);
    // For -1 ms the division gives 0 and remainder -1; this makes it second -1 and 999 ms.
    if (millis < 0) {
        millis += 1000;
        --secs;
    }
    const std::time_t t = static_cast<std::time_t>(secs);
    std::tm local = LocalTime(t);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
    const long offset = local.tm_gmtoff;
    // The sign is printed separately: -12600 gives '-', 3 and 30, so "-03:30".
    const long absOffset = offset < 0 ? -offset : offset;
    char out[64];
    std::snprintf(out, sizeof out, "%s.%03d%c%02ld:%02ld", stamp, millis, offset < 0 ? '-' : '+',
                  absOffset / 3600, (absOffset % 3600) / 60);
    return out;
}

} // namespace tk86
