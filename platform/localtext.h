// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Local times for Qt's formatting without Qt's own look-ups of the zone. Every conversion of Qt's to
// or from local time re-reads the system's zone (tzset) first; a chart redrawn each second and a
// monitor that stamps each entry would read /etc/localtime many times a second. Here the local time
// comes from LocalZone, which reads the zone once and again only when it changes, and is carried in
// a QDateTime in UTC that holds the local date and time, for formats without the zone's name.
#include "platform/localzone.h"

#include <QDateTime>
#include <QString>

namespace tk86 {

// The local date and time of the instant msecs (since the epoch), as a QDateTime in UTC.
QDateTime LocalWallClock(qint64 msecs, LocalZone& zone = LocalZone::System());

// The instant whose local date and time wall (as LocalWallClock gives them) holds. A local time the
// clocks skip when they are put forward counts as the one an hour on; a time they pass twice when
// they are put back counts as its first.
qint64 InstantOfWallClock(const QDateTime& wall, LocalZone& zone = LocalZone::System());

// msecs in local time with Qt's format letters ("HH:mm:ss", "yyyy-MM-dd", "zzz").
QString LocalTimeText(qint64 msecs, const QString& format, LocalZone& zone = LocalZone::System());

} // namespace tk86
