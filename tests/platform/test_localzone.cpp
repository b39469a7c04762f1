// SPDX-License-Identifier: GPL-3.0-or-later
// The local time zone as the logger's time stamps see it: read once, kept while nothing changes, and
// read again at the first look a minute after TZ changed, not before. (A change of /etc/localtime
// is read the same way; a test cannot make one.)
#include "platform/localzone.h"

#include <QTemporaryDir>
#include <QtTest>
#include <cstdlib>
#include <ctime>

using tk86::LocalZone;

namespace {
// 2026-06-01 10:00:00 UTC
constexpr std::time_t Noon = 1780308000;
} // namespace

class TestLocalZone : public QObject {
    Q_OBJECT
    std::chrono::steady_clock::time_point now_{};
    QTemporaryDir dir_;

    LocalZone::Clock Clock() {
        return [this] { return now_; };
    }

private slots:
    void cleanup() {
        qunsetenv("TZ");
        tzset();
    }

    // A change of TZ shows at the first look a minute after the last, not before; meanwhile the
    // zone read first holds, even for a caller that asks many times a second.
    void changeSeenWithinAMinute_data() {
        QTest::addColumn<QByteArray>("later");
        QTest::addColumn<long>("offset");
        QTest::newRow("TZ changed") << QByteArray("CET-1") << 3600L;
        QTest::newRow("TZ the same") << QByteArray("UTC0") << 0L;
    }
    void changeSeenWithinAMinute() {
        QFETCH(QByteArray, later);
        QFETCH(long, offset);
        qputenv("TZ", "UTC0");
        LocalZone zone(Clock(), dir_.filePath(QStringLiteral("localtime")).toStdString());
        QCOMPARE(zone.At(Noon).tm_gmtoff, 0L);
        QCOMPARE(zone.At(Noon).tm_hour, 10);
        qputenv("TZ", later);
        now_ += LocalZone::CheckInterval - std::chrono::seconds(1);
        QCOMPARE(zone.At(Noon).tm_gmtoff, 0L);
        now_ += std::chrono::seconds(1);
        QCOMPARE(zone.At(Noon).tm_gmtoff, offset);
        QCOMPARE(zone.At(Noon).tm_hour, 10 + static_cast<int>(offset / 3600));
    }
};

QTEST_GUILESS_MAIN(TestLocalZone)
#include "test_localzone.moc"
