// SPDX-License-Identifier: GPL-3.0-or-later
// The logger's pure parts: the CSV text (time stamps, tenths), the file's header and append rules.
#include "app/logger/csvlog.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <clocale>
#include <cstdlib>
#include <ctime>

using namespace tk86::logger;

// Checks the CSV log's text and file functions against fixed expectations: QTest runs a slot once
// for each row its _data method adds, or once if it has none. Slots that format a time set TZ
// first and clear it afterwards, because the zone belongs to the whole process and would carry
// over into the next slot. The slots that touch files share dir_, which is removed along with the
// test object.
class TestLoggerData : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    void tenths_data() {
        QTest::addColumn<int>("tenths");
        QTest::addColumn<QString>("text");
        QTest::newRow("positive") << 253 << "25.3";
        QTest::newRow("whole") << 250 << "25.0";
        QTest::newRow("zero") << 0 << "0.0";
        // Integer division gives -5 / 10 = 0 without a sign, so text put together from quotient
        // and remainder alone would lose the minus here.
        QTest::newRow("small negative") << -5 << "-0.5";
        QTest::newRow("negative") << -2048 << "-204.8";
        QTest::newRow("largest") << 32767 << "3276.7";
    }
    void tenths() {
        QFETCH(int, tenths);
        QFETCH(QString, text);
        // A locale with a decimal comma changes nothing.
        std::setlocale(LC_ALL, "de_DE.UTF-8");
        QCOMPARE(QString::fromStdString(TenthsText(tenths)), text);
        // The locale is process-wide, so it goes back to "C" before the next row or slot runs.
        std::setlocale(LC_ALL, "C");
    }

    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tenths"); // INT_MIN: empty
        QTest::newRow("tenths") << "25.3" << 253;
        QTest::newRow("whole") << "25" << 250;
        QTest::newRow("negative") << "-0.5" << -5;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("internal fault value") << "-204.8" << -2048;
        QTest::newRow("sensor fault") << "错误" << INT_MIN;
        QTest::newRow("blank") << " " << INT_MIN;
        // A second decimal is refused, not rounded: 1.25 would be 12.5 tenths, which an int cannot
        // hold.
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
        // POSIX zone strings count west as positive, so CET-1 lies one hour east of UTC. The rules
        // run summer time from the last Sunday of March to the last of October, so June gets
        // +02:00.
        QTest::newRow("east, summer time") << QByteArray("CET-1CEST,M3.5.0,M10.5.0/3")
                                           << qint64(1780308000042) << "2026-06-01T12:00:00.042+02:00";
        // 3:30 without a minus is west: 10:00 less 3:30 is 06:30. The 999 ms must stay in the
        // fraction and not round up to the next second.
        QTest::newRow("west, half hour")
            << QByteArray("<-0330>3:30") << qint64(1780308000999) << "2026-06-01T06:30:00.999-03:30";
    }
    void isoTime() {
        QFETCH(QByteArray, tz);
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        qputenv("TZ", tz);
        // tzset makes the C library read TZ again, so it has to follow the qputenv.
        tzset();
        const auto t = std::chrono::system_clock::time_point(std::chrono::milliseconds(ms));
        QCOMPARE(QString::fromStdString(IsoLocalTime(t)), text);
        qunsetenv("TZ");
        tzset();
    }

    void line() {
        qputenv("TZ", "UTC0");
        tzset();
        // A missing value leaves its field empty but keeps its comma, so the last one shows as a
        // comma right before the line end. A zero is a value and is written as 0.0.
        LogRow row{std::chrono::system_clock::time_point(std::chrono::milliseconds(1780308000000)),
                   {253, std::nullopt, 0, -12, std::nullopt}};
        QCOMPARE(QString::fromStdString(CsvLine(row)),
                 QStringLiteral("2026-06-01T10:00:00.000+00:00,25.3,,0.0,-1.2,\n"));
        qunsetenv("TZ");
        tzset();
    }

    // A new or empty file gets the header; an existing one is appended to, a cut last line ended first.
    void fileRules_data() {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("prefix"); // what comes before the new row
        const QByteArray header = "time,CH1,CH2,CH3,CH4,device_temp\n";
        const QByteArray old = header + "2026-01-01T00:00:00.000+00:00,1.0,2.0,3.0,4.0,5.0\n";
        QTest::newRow("new file") << false << QByteArray() << header;
        QTest::newRow("empty file") << true << QByteArray() << header;
        QTest::newRow("rows kept") << true << old << old;
        // The cut text stays in the file as a line of its own. Without the added line end, the new
        // row would run on from "2026-01-01T00:00" and be lost too.
        QTest::newRow("cut last line")
            << true << QByteArray(old + "2026-01-01T00:00") << QByteArray(old + "2026-01-01T00:00\n");
    }
    void fileRules() {
        QFETCH(bool, exists);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, prefix);
        // Named after the data row, so that no row finds the file another one left in dir_.
        const QString path = dir_.filePath(QStringLiteral("%1.csv").arg(QTest::currentDataTag()));
        if (exists) {
            // f closes at the end of this block, which puts its bytes on disk before CsvFile opens
            // the same path.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(before);
        }
        qputenv("TZ", "UTC0");
        tzset();
        const LogRow row{std::chrono::system_clock::time_point(std::chrono::milliseconds(1780308000000)),
                         {1, 2, 3, 4, 5}};
        {
            CsvFile file;
            QCOMPARE(QString::fromStdString(file.Open(path.toStdString())), QString());
            QCOMPARE(QString::fromStdString(file.Append(row)), QString());
            // Written through to the system at once: another reader sees the row before the close.
            QFile peek(path);
            QVERIFY(peek.open(QIODevice::ReadOnly));
            QCOMPARE(peek.readAll(), prefix + QByteArray::fromStdString(CsvLine(row)));
        }
        qunsetenv("TZ");
        tzset();
    }
    void fileRefused() {
        // One object goes through both failed opens: it must stay closed after them, and an append
        // to it must report an error instead of dropping the row silently.
        CsvFile file;
        QVERIFY(!file.Open(dir_.path().toStdString()).empty()); // a folder
        QVERIFY(!file.Open(dir_.filePath("no/such/dir.csv").toStdString()).empty());
        QVERIFY(!file.IsOpen());
        QVERIFY(!file.Append(LogRow{}).empty());
    }
};

QTEST_MAIN(TestLoggerData)
#include "test_loggerdata.moc"
