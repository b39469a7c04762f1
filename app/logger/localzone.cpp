// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/logger/localzone.h"

#include <cstdlib>
#include <sys/stat.h>
#include <utility>

namespace tk86::logger {

// Converts a time_t to local time, following zone changes while the program runs. At takes the
// mutex and, once CheckInterval has passed, has Look sample the TZ variable and the file; tzset
// runs on the first call or when that sample differs from the last. LocalTime's callers share one
// static zone, and so its lock and cached sample.
LocalZone::LocalZone(Clock clock, std::string file) : clock_(std::move(clock)), file_(std::move(file)) {}

LocalZone::Source LocalZone::Look() const {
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
    if (!resolved_ || now - checkedAt_ >= CheckInterval) {
        Source seen = Look();
        if (!resolved_ || !(seen == source_)) {
            ::tzset(); // the one place the zone is read again
            source_ = std::move(seen);
        }
        resolved_ = true;
        // Moved on even when nothing changed, so Look's system calls are not repeated before
        // CheckInterval has passed.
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

} // namespace tk86::logger
