// SPDX-License-Identifier: GPL-3.0-or-later
// Local times formatted from the zone read once: the same text as Qt's own local time conversion
// gives, in zones with summer time north and south, a half-hour offset and none, at the changes of
// the clocks and before 1970; and the way back from a local time to its instant.
#include "platform/localtext.h"

#include <QtTest>
#include <cstdlib>
#include <ctime>

using tk86::LocalZone;

namespace {
constexpr char Berlin[] = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr char Adelaide[] = "ACST-9:30ACDT,M10.1.0,M4.1.0/3";
// 2026-03-29 01:00 UTC, when Berlin's clocks go from 02:00 to 03:00; 2026-10-25 01:00 UTC, when
// they go from 03:00 back to 02:00.
constexpr qint64 BerlinForward = 1774746000000;
constexpr qint64 BerlinBack = 1792890000000;
constexpr qint64 Hour = 3600000;
} // namespace

class TestLocalText : public QObject {
    Q_OBJECT

    void UseZone(const QByteArray& tz) {
        qputenv("TZ", tz);
        tzset();
    }

private slots:
    void cleanup() {
        qunsetenv("TZ");
        tzset();
    }

    void textAsQtGivesIt_data() {
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<qint64>("at");
        QTest::addColumn<QString>("text");
        const QString full = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
        QTest::newRow("Berlin, winter") << QByteArray(Berlin) << qint64(1767225600123) << full;
        QTest::newRow("Berlin, the last winter ms") << QByteArray(Berlin) << BerlinForward - 1 << full;
        QTest::newRow("Berlin, the first summer ms") << QByteArray(Berlin) << BerlinForward << full;
        QTest::newRow("Berlin, 02:30 summer time") << QByteArray(Berlin) << BerlinBack - Hour / 2 << full;
        QTest::newRow("Berlin, 02:30 again, winter") << QByteArray(Berlin) << BerlinBack + Hour / 2 << full;
        QTest::newRow("Berlin, before 1970") << QByteArray(Berlin) << qint64(-86400001) << full;
        QTest::newRow("Adelaide, summer") << QByteArray(Adelaide) << qint64(1767225600999) << full;
        QTest::newRow("Adelaide, winter") << QByteArray(Adelaide) << qint64(1782864000000) << full;
        QTest::newRow("three hours west") << QByteArray("<-03>3") << qint64(1782864000000) << full;
        QTest::newRow("UTC, the monitor's stamp")
            << QByteArray("UTC0") << qint64(1782864012345) << QStringLiteral("hh:mm:ss.zzz ");
        QTest::newRow("the chart's days")
            << QByteArray(Berlin) << BerlinBack << QStringLiteral("MM-dd HH:mm");
    }
    void textAsQtGivesIt() {
        QFETCH(QByteArray, tz);
        QFETCH(qint64, at);
        QFETCH(QString, text);
        UseZone(tz);
        LocalZone zone;
        QCOMPARE(tk86::LocalTimeText(at, text, zone), QDateTime::fromMSecsSinceEpoch(at).toString(text));
    }

    // From a local time back to its instant: the one instant it names, the first of two when the
    // clocks go back, and an hour on for a time they skip.
    void instantOfLocalTime_data() {
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<QDateTime>("wall");
        QTest::addColumn<qint64>("instant");
        auto wall = [](int y, int m, int d, int h, int min) {
            return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC);
        };
        QTest::newRow("Berlin, winter")
            << QByteArray(Berlin) << wall(2026, 1, 1, 1, 0) << qint64(1767225600000);
        QTest::newRow("Berlin, 03:00 summer time")
            << QByteArray(Berlin) << wall(2026, 3, 29, 3, 0) << BerlinForward;
        QTest::newRow("Berlin, skipped 02:30")
            << QByteArray(Berlin) << wall(2026, 3, 29, 2, 30) << BerlinForward + Hour / 2;
        QTest::newRow("Berlin, 02:30 twice")
            << QByteArray(Berlin) << wall(2026, 10, 25, 2, 30) << BerlinBack - Hour / 2;
        QTest::newRow("Berlin, 03:00 after the change")
            << QByteArray(Berlin) << wall(2026, 10, 25, 3, 0) << BerlinBack + Hour;
        QTest::newRow("Adelaide, summer")
            << QByteArray(Adelaide) << wall(2026, 1, 1, 10, 30) << qint64(1767225600000);
        QTest::newRow("before 1970") << QByteArray(Berlin) << wall(1969, 12, 31, 0, 0) << qint64(-90000000);
    }
    void instantOfLocalTime() {
        QFETCH(QByteArray, tz);
        QFETCH(QDateTime, wall);
        QFETCH(qint64, instant);
        UseZone(tz);
        LocalZone zone;
        QCOMPARE(tk86::InstantOfWallClock(wall, zone), instant);
    }
};

QTEST_GUILESS_MAIN(TestLocalText)
#include "test_localtext.moc"
