// SPDX-License-Identifier: GPL-3.0-or-later
// The logger's pure parts: the CSV text (time stamps, tenths read back). The file's rules are
// test_csvfile's.
#include "app/logger/csvlog.h"

#include <QtTest>
#include <climits>
#include <cstdlib>
#include <ctime>

using namespace tk86::logger;

// Checks tenths parsing and local time stamps from data tables, then one whole CSV line built from
// a row. Each `_data` slot fills the table that Qt Test feeds, row by row, to the slot of the same
// name. The time tests set the process-wide TZ for a known UTC offset and unset it at their end.
class TestCsvLog : public QObject {
    Q_OBJECT

private slots:
    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tenths"); // INT_MIN: empty
        QTest::newRow("tenths") << "25.3" << 253;
        QTest::newRow("whole") << "25" << 250;
        QTest::newRow("whole with its tenth, as older files have it") << "25.0" << 250;
        // The sign has to survive a whole part of zero: -5, not 5.
        QTest::newRow("negative") << "-0.5" << -5;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("internal fault value") << "-204.8" << -2048;
        QTest::newRow("sensor fault") << "错误" << INT_MIN;
        QTest::newRow("blank") << " " << INT_MIN;
        // Refused as a whole, neither rounded nor cut to 12 tenths.
        QTest::newRow("two decimals") << "1.25" << INT_MIN;
        QTest::newRow("comma") << "1,5" << INT_MIN;
    }
    void parse() {
        QFETCH(QString, text);
        QFETCH(int, tenths);
        const auto v = ParseTenths(text.toStdString());
        QCOMPARE(v.has_value(), tenths != INT_MIN);
        if (v) QCOMPARE(*v, tenths);
    }

    void isoTime_data() {
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        // 2026-06-01 10:00:00.042 UTC
        QTest::newRow("UTC") << QByteArray("UTC0") << qint64(1780308000042)
                             << "2026-06-01T10:00:00.042+00:00";
        // POSIX offsets count west as positive, so CET-1 is UTC+1; June falls under the summer
        // rule, giving 10:00 + 2 h = 12:00.
        QTest::newRow("east, summer time") << QByteArray("CET-1CEST,M3.5.0,M10.5.0/3")
                                           << qint64(1780308000042) << "2026-06-01T12:00:00.042+02:00";
        QTest::newRow("west, half hour")
            << QByteArray("<-0330>3:30") << qint64(1780308000999) << "2026-06-01T06:30:00.999-03:30";
    }
    void isoTime() {
        QFETCH(QByteArray, tz);
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        qputenv("TZ", tz);
        // The C library takes up a changed TZ here, so this must come before the conversion.
        tzset();
        const auto t = std::chrono::system_clock::time_point(std::chrono::milliseconds(ms));
        QCOMPARE(QString::fromStdString(IsoLocalTime(t)), text);
        qunsetenv("TZ");
        tzset();
    }

    void line() {
        qputenv("TZ", "UTC0");
        tzset();
        // An empty value leaves its cell blank while 0 prints as "0"; the empty fifth value leaves
        // the line ending in a comma.
        LogRow row{std::chrono::system_clock::time_point(std::chrono::milliseconds(1780308000000)),
                   {253, std::nullopt, 0, -12, std::nullopt}};
        QCOMPARE(QString::fromStdString(CsvLine(row)),
                 QStringLiteral("2026-06-01T10:00:00.000+00:00,25.3,,0,-1.2,\n"));
        qunsetenv("TZ");
        tzset();
    }
};

QTEST_MAIN(TestCsvLog)
#include "test_csvlog.moc"
