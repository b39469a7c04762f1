// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/localtext.h"

#include <algorithm>

namespace tk86 {

namespace {

// The offset from UTC (ms) of local time at the instant msecs.
qint64 OffsetAt(qint64 msecs, LocalZone& zone) {
    // Floor division: the second that holds msecs, before 1970 too.
    const qint64 secs = msecs / 1000 - (msecs % 1000 < 0 ? 1 : 0);
    return static_cast<qint64>(zone.At(static_cast<std::time_t>(secs)).tm_gmtoff) * 1000;
}

} // namespace

QDateTime LocalWallClock(qint64 msecs, LocalZone& zone) {
    return QDateTime::fromMSecsSinceEpoch(msecs + OffsetAt(msecs, zone), Qt::UTC);
}

qint64 InstantOfWallClock(const QDateTime& wall, LocalZone& zone) {
    constexpr qint64 Day = 86'400'000;
    const qint64 local = wall.toMSecsSinceEpoch();
    // The offsets a day before and a day after: the instant is local minus one of them, the one
    // in force at that instant. A zone changes its offset at most once in two days.
    const qint64 before = local - OffsetAt(local - Day, zone);
    const qint64 after = local - OffsetAt(local + Day, zone);
    const bool beforeHolds = before + OffsetAt(before, zone) == local;
    const bool afterHolds = after + OffsetAt(after, zone) == local;
    if (beforeHolds && afterHolds) return std::min(before, after);
    if (afterHolds) return after;
    return before; // also a skipped time, which shows an hour on
}

QString LocalTimeText(qint64 msecs, const QString& format, LocalZone& zone) {
    return LocalWallClock(msecs, zone).toString(format);
}

} // namespace tk86
