// SPDX-License-Identifier: GPL-3.0-or-later
// A logger record read back (its time stamps, either header, cut and hostile files), each channel's
// limits and the CSV's limits column.
#include "app/logger/csvfile.h"
#include "app/logger/limits.h"
#include "app/logger/recordfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

using namespace tk86::logger;

namespace {

// Reads logger records back from text and from files, works out which values lie outside their
// channel's limits, and checks the CSV's limits column. Parsed rows are turned into short strings
// by RowText and RowTexts, so that a table row can state a whole record as a list of texts. Times
// in them are counted from T0, the moment most of the sample lines are built around. The slots
// that need real files share one temporary folder and give each file its own name.
constexpr qint64 T0 = 1780308000000; // 2026-06-01T10:00:00Z

// A row as the table writes it: "ms station v1 v2 v3 v4 v5" with "-" for an empty value.
QString RowText(const RecordRow& r) {
    QStringList parts{QString::number(r.ms - T0)};
    // The @ keeps a station apart from the values: "0 @1 253" is station 1 with 25.3, while "0 1
    // 253" would read as two values.
    if (r.station) parts << QStringLiteral("@%1").arg(*r.station);
    for (const auto& v : r.tenths)
        parts << (v ? QString::number(*v) : QStringLiteral("-"));
    return parts.join(QLatin1Char(' '));
}

// As a QStringList the rows can go to QCOMPARE whole, which reports the first index that differs.
QStringList RowTexts(const Record& r) {
    QStringList out;
    for (const RecordRow& row : r.rows)
        out << RowText(row);
    return out;
}

} // namespace

class TestRecord : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    void isoTime_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("ms"); // -1: refused
        QTest::newRow("UTC offset") << "2026-06-01T10:00:00.042+00:00" << T0 + 42;
        // The offset is taken off the written time: 12:00 less 2 hours is 10:00 UTC, which is T0.
        QTest::newRow("east of UTC") << "2026-06-01T12:00:00.000+02:00" << T0;
        // A negative offset is added back, minutes included: 06:30 plus 3:30 is 10:00 UTC.
        QTest::newRow("west of UTC, half hour") << "2026-06-01T06:30:00.000-03:30" << T0;
        QTest::newRow("Z") << "2026-06-01T10:00:00Z" << T0;
        QTest::newRow("no fraction") << "2026-06-01T10:00:01+00:00" << T0 + 1000;
        // The digits are a decimal fraction, not a count of milliseconds: .5 is 500 ms, not 5.
        QTest::newRow("one digit of fraction") << "2026-06-01T10:00:00.5+00:00" << T0 + 500;
        // More than three digits are accepted, but the result holds whole milliseconds: 123.456
        // becomes 123.
        QTest::newRow("microseconds") << "2026-06-01T10:00:00.123456+00:00" << T0 + 123;
        QTest::newRow("leap day") << "2028-02-29T00:00:00.000+00:00" << qint64(1835395200000);
        // Half past midnight at +01:00 is 23:30 UTC on 31 December 2026, so taking off the offset
        // has to carry back through day, month and year.
        QTest::newRow("across a year") << "2027-01-01T00:30:00.000+01:00" << qint64(1798759800000);
        // This would be -1000 ms. Times before the epoch are refused, which leaves -1 free to
        // stand for "refused" in this table.
        QTest::newRow("before 1970") << "1969-12-31T23:59:59.000+00:00" << qint64(-1);
        // A signed 64-bit count of nanoseconds since 1970 runs out in April 2262, so a later time
        // would overflow a clock that counts that way.
        QTest::newRow("past the system clock's years") << "2262-06-01T00:00:00.000+00:00" << qint64(-1);
        // 2026 is not a leap year, so the day is checked against its month and not carried over to
        // 1 March.
        QTest::newRow("no leap day") << "2026-02-29T00:00:00.000+00:00" << qint64(-1);
        QTest::newRow("hour 24") << "2026-06-01T24:00:00.000+00:00" << qint64(-1);
        // Without an offset the text names no single moment, so it is refused, not taken as local
        // time or UTC.
        QTest::newRow("no offset") << "2026-06-01T10:00:00.000" << qint64(-1);
        QTest::newRow("space for T") << "2026-06-01 10:00:00.000+00:00" << qint64(-1);
        QTest::newRow("trailing text") << "2026-06-01T10:00:00.000+00:00x" << qint64(-1);
        QTest::newRow("empty fraction") << "2026-06-01T10:00:00.+00:00" << qint64(-1);
        QTest::newRow("cut") << "2026-06-01T10:0" << qint64(-1);
        QTest::newRow("empty") << "" << qint64(-1);
    }
    void isoTime() {
        QFETCH(QString, text);
        QFETCH(qint64, ms);
        const auto parsed = ParseIsoTime(text.toStdString());
        QCOMPARE(parsed.value_or(-1), ms);
        // What the writer writes reads back to the same time.
        if (ms >= 0) {
            const auto tp = std::chrono::system_clock::time_point(std::chrono::milliseconds(ms));
            // IsoLocalTime writes in whatever zone the machine is set to, so the text may differ
            // from the row's. The offset it carries must bring the same milliseconds back.
            QCOMPARE(ParseIsoTime(IsoLocalTime(tp)).value_or(-1), ms);
        }
    }

    // What a record's text reads back to: each row as "ms-after-T0 [@station] tenths...".
    void parse_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("maxRows");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("bad");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<bool>("tooLong");
        const QByteArray header = "time,CH1,CH2,CH3,CH4,device_temp\n";
        const QByteArray r1 = "2026-06-01T10:00:00.000+00:00,25.3,,350.8,249.7,30.0\n";
        // Written at another offset than r1, yet one second after it: 12:00:01 at +02:00 is T0 +
        // 1000 ms. Whole numbers count as degrees, so 25 becomes 250 tenths.
        const QByteArray r2 = "2026-06-01T12:00:01.000+02:00,25,-0.5,0,1,2\n";
        const QStringList both{"0 253 - 3508 2497 300", "1000 250 -5 0 10 20"};
        QTest::newRow("the writer's rows") << header + r1 + r2 << 100 << both << 0 << false << false;
        QTest::newRow("header only") << header << 100 << QStringList{} << 0 << false << false;
        // The carriage return must come off before the last field is read, or 30.0 would no longer
        // parse as a number.
        QTest::newRow("line ends of an editor")
            << QByteArray(header + r1 + r2).replace("\n", "\r\n") << 100 << both << 0 << false << false;
        // The mark sits in front of "time", so it has to be skipped before the header is compared.
        QTest::newRow("a byte order mark")
            << "\xEF\xBB\xBF" + header + r1 << 100 << both.mid(0, 1) << 0 << false << false;
        QTest::newRow("with stations")
            << QByteArray("time,station,CH1,CH2,CH3,CH4,device_temp\n"
                          "2026-06-01T10:00:00.000+00:00,1,25.3,,,,30.0\n"
                          "2026-06-01T10:00:00.500+00:00,12,20.0,,,,\n")
            << 100 << QStringList{"0 @1 253 - - - 300", "500 @12 200 - - - -"} << 0 << false << false;
        // The limits text is accepted whether filled or empty, and does not show among the row's
        // values.
        QTest::newRow("with the limits column")
            << QByteArray("time,CH1,CH2,CH3,CH4,device_temp,limits\n"
                          "2026-06-01T10:00:00.000+00:00,25.3,,,,30.0,CH1 high\n"
                          "2026-06-01T10:00:01.000+00:00,25.3,,,,30.0,\n")
            << 100 << QStringList{"0 253 - - - 300", "1000 253 - - - 300"} << 0 << false << false;
        // The last line without its end may be cut inside a value: "25.3" to "25".
        QTest::newRow("last line cut") << header + r1 + "2026-06-01T10:00:01.000+00:00,25,,,,30" << 100
                                       << both.mid(0, 1) << 0 << true << false;
        QTest::newRow("cut inside the time")
            << header + r1 + "2026-06-01T1" << 100 << both.mid(0, 1) << 0 << true << false;
        // Here the broken line has its line end, so it counts as a bad row and not as a cut one:
        // three values where five belong. Reading goes on with the next line.
        QTest::newRow("a cut line ended by the next run")
            << header + "2026-06-01T10:00:00.000+00:00,25.3,,35\n" + r2 << 100 << both.mid(1) << 1 << false
            << false;
        // r2 comes first in the file, but the rows are expected in time order, 0 before 1000.
        QTest::newRow("out of time order") << header + r2 + r1 << 100 << both << 0 << false << false;
        // Empty lines are passed over without counting as bad.
        QTest::newRow("blank lines") << header + "\n" + r1 + "\n\n" + r2 << 100 << both << 0 << false
                                     << false;
        // Ten bad lines between two good ones: a word, a repeated header, a field too many, a
        // field too few, a value in words, an exponent, two decimals, a date without a time, 5000
        // commas and three zero bytes. The zero bytes need the explicit length 4, as a plain C
        // string would end at the first.
        QTest::newRow("rows that are no rows")
            << header + r1 + "hello\n" + header + "2026-06-01T10:00:02.000+00:00,25.3,,,,30.0,extra\n" +
                   "2026-06-01T10:00:03.000+00:00,25.3,,,\n" + "2026-06-01T10:00:04.000+00:00,错误,,,,\n" +
                   "2026-06-01T10:00:05.000+00:00,1e3,,,,\n" + "2026-06-01T10:00:06.000+00:00,25.33,,,,\n" +
                   "2026-06-02,25.3,,,,\n" + QByteArray(5000, ',') + "\n" + QByteArray("\0\0\0\n", 4) + r2
            << 100 << both << 10 << false << false;
        // Neither 256 nor an empty station is accepted. Both rows count as bad, yet the file is
        // still a record because its header is right.
        QTest::newRow("a station that is none") << QByteArray("time,station,CH1,CH2,CH3,CH4,device_temp\n"
                                                              "2026-06-01T10:00:00.000+00:00,256,25.3,,,,\n"
                                                              "2026-06-01T10:00:00.000+00:00,,25.3,,,,\n")
                                                << 100 << QStringList{} << 2 << false << false;
        // maxRows is 2 and three rows follow: the first two are kept and tooLong is set. The row
        // left out does not count as bad.
        QTest::newRow("more rows than read") << header + r1 + r2 + r2 << 2 << both << 0 << false << true;
    }
    void parse() {
        QFETCH(QByteArray, text);
        QFETCH(int, maxRows);
        QFETCH(QStringList, rows);
        QFETCH(int, bad);
        QFETCH(bool, cut);
        QFETCH(bool, tooLong);
        const Record r = ParseRecord(text, static_cast<std::size_t>(maxRows));
        // Bad rows, a cut line or too many rows are reported in their own fields; none of them
        // makes the file refused.
        QCOMPARE(r.refused, Refusal::None);
        QCOMPARE(RowTexts(r), rows);
        QCOMPARE(r.badRows, bad);
        QCOMPARE(r.cutLine, cut);
        QCOMPARE(r.tooLong, tooLong);
    }

    // A file that is no record is refused, with nothing read.
    void notARecord_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("another CSV") << QByteArray("a,b,c\n1,2,3\n");
        // An extra column is no harmless addition: a header must match a known form exactly, and
        // of the columns after device_temp only limits is seen to be accepted here.
        QTest::newRow("a header with a column more") << QByteArray("time,CH1,CH2,CH3,CH4,device_temp,x\n");
        // The row itself is well formed, but without a header nothing says which columns it holds.
        QTest::newRow("rows without a header") << QByteArray("2026-06-01T10:00:00.000+00:00,25.3,,,,\n");
        // The explicit length of 11 keeps the three zero bytes at the end, which a plain C string
        // would lose.
        QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11);
        // 1 << 20 is 1,048,576 bytes without a single line end, so the search for a header line
        // finds none.
        QTest::newRow("no line end for a mebibyte") << QByteArray(1 << 20, 'x');
    }
    void notARecord() {
        QFETCH(QByteArray, text);
        const Record r = ParseRecord(text);
        QCOMPARE(r.refused, Refusal::NotARecord);
        QVERIFY(r.rows.empty());
    }

    // Files that cannot be read as records: none, a folder, a named pipe (not waited on).
    void unreadable() {
        QCOMPARE(ReadRecord(dir_.filePath(QStringLiteral("none.csv"))).refused, Refusal::Unreadable);
        QVERIFY(!ReadRecord(dir_.filePath(QStringLiteral("none.csv"))).error.isEmpty());
        QCOMPARE(ReadRecord(dir_.path()).refused, Refusal::NotAFile);
        const QString fifo = dir_.filePath(QStringLiteral("pipe.csv"));
        // Nobody writes to this pipe, so a plain blocking open for reading would wait for ever and
        // hang the test. The file's kind has to be found out without that wait.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QCOMPARE(ReadRecord(fifo).refused, Refusal::NotAFile);
        const QString file = dir_.filePath(QStringLiteral("ok.csv"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Two stations share one time, and station 2 comes first. RecordStations is expected to
        // give them in ascending order, 1 then 2, not as they stand in the file.
        f.write("time,station,CH1,CH2,CH3,CH4,device_temp\n2026-06-01T10:00:00.000+00:00,2,25.3,,,,\n"
                "2026-06-01T10:00:00.000+00:00,1,25.3,,,,\n");
        // QFile buffers its writes, so it is closed before ReadRecord opens the same path.
        f.close();
        const Record r = ReadRecord(file);
        QCOMPARE(r.refused, Refusal::None);
        QVERIFY(r.hasStation);
        QCOMPARE(RecordStations(r), (std::vector<int>{1, 2}));
    }

    void limitMarks_data() {
        // Two entries a channel: channel c has its low limit at 2c and its high one at 2c + 1, so
        // CH2's are at 2 and 3.
        QTest::addColumn<QList<int>>("limits"); // low, high per channel; INT_MIN: none
        QTest::addColumn<QList<int>>("values"); // INT_MIN: empty
        QTest::addColumn<QString>("marks");
        const int no = INT_MIN;
        QTest::newRow("no limits") << QList<int>{no, no, no, no, no, no, no, no}
                                   << QList<int>{9999, -9999, 0, 0, 0} << "";
        QTest::newRow("inside") << QList<int>{200, 300, no, no, no, no, no, no} << QList<int>{250, 0, 0, 0, 0}
                                << "";
        // A value is outside only when strictly beyond a limit: CH1 at 200 equals its low limit,
        // CH2 at 300 its high one, and neither is marked.
        QTest::newRow("on the limits is inside")
            << QList<int>{200, 300, 200, 300, no, no, no, no} << QList<int>{200, 300, 0, 0, 0} << "";
        QTest::newRow("above") << QList<int>{200, 300, no, no, no, no, no, no} << QList<int>{301, 0, 0, 0, 0}
                               << "CH1 high";
        // Either limit may be set alone. CH1 has only a high one, so 0 is never too low; CH2 has
        // only a low one, and -51 is below -50.
        QTest::newRow("below, high only set elsewhere")
            << QList<int>{no, 300, -50, no, no, no, no, no} << QList<int>{0, -51, 0, 0, 0} << "CH2 low";
        // The marks come in channel order with a semicolon between them, as a comma would start a
        // new CSV field.
        QTest::newRow("two channels")
            << QList<int>{no, no, no, no, 0, 10, 0, 10} << QList<int>{0, 0, -1, 11, 0} << "CH3 low;CH4 high";
        // CH1's value is missing here. Taken as a zero it would fall below 200 and be marked low.
        QTest::newRow("a missing value is not outside")
            << QList<int>{200, 300, no, no, no, no, no, no} << QList<int>{no, 0, 0, 0, 0} << "";
        QTest::newRow("the internal temperature has no limits")
            << QList<int>{no, no, no, no, no, no, no, no} << QList<int>{0, 0, 0, 0, 9999} << "";
    }
    void limitMarks() {
        QFETCH(QList<int>, limits);
        QFETCH(QList<int>, values);
        QFETCH(QString, marks);
        // Both branches need one type: nullopt converts to the optional<int> of the other, but
        // would not go together with a plain int.
        auto opt = [](int v) { return v == INT_MIN ? std::nullopt : std::optional<int>(v); };
        Limits l;
        for (std::size_t c = 0; c < LimitChannels; ++c)
            l[c] = {opt(limits[int(2 * c)]), opt(limits[int(2 * c + 1)])};
        std::array<std::optional<int>, ValueCount> v;
        for (std::size_t s = 0; s < ValueCount; ++s)
            v[s] = opt(values[int(s)]);
        QCOMPARE(QString::fromStdString(LimitMarks(l, v)), marks);
    }

    // The limits column: a new file opened with it gets it in the header and in every row; an
    // existing file keeps its own header's columns, whatever is asked.
    void limitsColumn_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<bool>("ask");
        QTest::addColumn<QByteArray>("after");
        const QByteArray plain = "time,CH1,CH2,CH3,CH4,device_temp\n";
        const QByteArray marked = "time,CH1,CH2,CH3,CH4,device_temp,limits\n";
        const QByteArray row = "2026-06-01T10:00:00.000+00:00,35.1,,,,30";
        QTest::newRow("new file, no limits") << QByteArray() << false << plain + row + "\n";
        QTest::newRow("new file with limits") << QByteArray() << true << marked + row + ",CH1 high\n";
        QTest::newRow("old file, limits asked") << plain << true << plain + row + "\n";
        QTest::newRow("marked file, none asked") << marked << false << marked + row + ",CH1 high\n";
    }
    void limitsColumn() {
        QFETCH(QByteArray, before);
        QFETCH(bool, ask);
        QFETCH(QByteArray, after);
        qputenv("TZ", "UTC0");
        tzset();
        const QString path = dir_.filePath(QStringLiteral("%1.csv").arg(QTest::currentDataTag()));
        // The new-file rows also start from an existing file, one of zero bytes, which gets its
        // header just as a missing one does.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(before);
        f.close();
        CsvFile file;
        QVERIFY(file.Open(path.toStdString(), ask).ok());
        // The expectation comes from the file's own header and not from ask: the old plain file
        // answers false although the column was asked for, the marked one true although it was
        // not.
        QCOMPARE(file.HasLimitsColumn(), after.startsWith("time,CH1,CH2,CH3,CH4,device_temp,limits"));
        const LogRow row{std::chrono::system_clock::time_point(std::chrono::milliseconds(T0)),
                         {351, std::nullopt, std::nullopt, std::nullopt, 300}};
        // The marks are passed in every case, so the caller need not know which columns the file
        // has.
        QVERIFY(file.Append(row, "CH1 high").ok());
        QVERIFY(file.Close().ok());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), after);
        // And it reads back as a record.
        QCOMPARE(ReadRecord(path).rows.size(), std::size_t{1});
        qunsetenv("TZ");
        tzset();
    }
};

QTEST_MAIN(TestRecord)
#include "test_record.moc"
