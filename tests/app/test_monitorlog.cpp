// The monitor's text store and its rows: edits keep the line table right, and the row count of every
// line is what a full layout at the box's width gives, also after any mix of edits.
#include "app/monitor/monitorlog.h"
#include "app/monitor/monitorrows.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QtTest>

using tk86::MonitorLog;
using tk86::MonitorRows;

namespace {

QList<int> Starts(const MonitorLog& log) {
    QList<int> starts;
    for (int i = 0; i < log.LineCount(); ++i)
        starts << log.LineStart(i);
    return starts;
}

// The rows every line takes when laid out in full, the reference for the counts kept.
QList<int> LaidOutRows(const MonitorRows& rows, const MonitorLog& log) {
    QList<int> counts;
    for (int i = 0; i < log.LineCount(); ++i)
        counts << std::max(1, rows.Layout(log.Line(i))->lineCount());
    return counts;
}

QList<int> KeptRows(const MonitorRows& rows, const MonitorLog& log) {
    QList<int> counts;
    for (int i = 0; i < log.LineCount(); ++i)
        counts << rows.RowsOf(i);
    return counts;
}

QFont MonitorFont() {
    QFont font(QStringLiteral("Noto Serif CJK SC"));
    font.setPointSizeF(9);
    return font;
}

// Random text mixing what the monitor sees and what a user might paste.
QString RandomText(QRandomGenerator& random, int length) {
    static const QString pieces[] = {
        u"01 "_qs,  u"FA "_qs, u"接收: "_qs,     u"发送"_qs,    u" "_qs,
        u"\r\n"_qs, u"\n"_qs,  u"\r"_qs,         u"\t"_qs,      u"x"_qs,
        u"WWWW"_qs, u"é"_qs,   u"\U0001F600"_qs, u"e\u0301"_qs, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ"_qs};
    QString text;
    while (text.size() < length)
        text += pieces[random.bounded(static_cast<int>(std::size(pieces)))];
    return text;
}

} // namespace

class TestMonitorLog : public QObject {
    Q_OBJECT
private slots:
    void edits_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("pos");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QList<int>>("starts");
        QTest::newRow("append to empty") << "" << 0 << 0 << "ab\r\n"
                                         << "ab\n"
                                         << QList<int>{0, 3};
        QTest::newRow("CR LF, CR and LF each one break") << "" << 0 << 0 << "a\r\nb\rc\nd"
                                                         << "a\nb\nc\nd" << QList<int>{0, 2, 4, 6};
        QTest::newRow("CR LF split across the text stays two breaks") << "a\r" << 2 << 0 << "\nb"
                                                                      << "a\n\nb" << QList<int>{0, 2, 3};
        QTest::newRow("insert inside a line") << "ab\ncd" << 1 << 0 << "X\nY"
                                              << "aX\nYb\ncd" << QList<int>{0, 3, 6};
        QTest::newRow("remove a line break joins lines") << "ab\ncd\nef" << 2 << 1 << ""
                                                         << "abcd\nef" << QList<int>{0, 5};
        QTest::newRow("remove across three lines") << "ab\ncd\nef" << 1 << 6 << ""
                                                   << "af" << QList<int>{0};
        QTest::newRow("replace across lines") << "ab\ncd\nef" << 1 << 4 << "1\n2\n3"
                                              << "a1\n2\n3\nef" << QList<int>{0, 3, 5, 7};
        QTest::newRow("remove clamps at the end") << "ab\ncd" << 4 << 99 << ""
                                                  << "ab\nc" << QList<int>{0, 3};
        QTest::newRow("insert beyond the end appends") << "ab" << 99 << 0 << "\n"
                                                       << "ab\n"
                                                       << QList<int>{0, 3};
    }
    void edits() {
        QFETCH(QString, start);
        QFETCH(int, pos);
        QFETCH(int, removed);
        QFETCH(QString, inserted);
        QFETCH(QString, expected);
        QFETCH(QList<int>, starts);
        MonitorLog log;
        log.SetText(start);
        if (removed > 0) log.Remove(pos, removed);
        if (!inserted.isEmpty()) log.Insert(pos, inserted);
        QCOMPARE(log.Text(u"\n"), expected);
        QCOMPARE(Starts(log), starts);
        QCOMPARE(log.Length(), expected.size());
        QCOMPARE(log.Text(u"\r\n"), QString(expected).replace(u'\n', QStringLiteral("\r\n")));
        for (int i = 0; i < log.LineCount(); ++i) {
            QCOMPARE(log.LineOf(log.LineStart(i)), i);
            QCOMPARE(log.Line(i), QStringView(expected).mid(log.LineStart(i), log.LineLength(i)));
        }
    }

    void lineOfPositions() {
        MonitorLog log;
        log.SetText(u"ab\n\ncd");
        const int lines[] = {0, 0, 0, 1, 2, 2, 2}; // a line break belongs to the line it ends
        for (int pos = 0; pos <= log.Length(); ++pos)
            QCOMPARE(log.LineOf(pos), lines[pos]);
    }

    // The shortcut for plainly fitting lines never gives another count than a full layout, for
    // lines just short of the width, just over it, with wide glyphs, tabs, combining marks and
    // characters outside the basic plane.
    void rowsMatchAFullLayout_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("the window's box") << 678;
        QTest::newRow("narrow") << 120;
        QTest::newRow("a few glyphs") << 20;
    }
    void rowsMatchAFullLayout() {
        QFETCH(int, width);
        MonitorRows rows;
        QVERIFY(rows.SetFormat(MonitorFont(), width));
        QVERIFY(!rows.SetFormat(MonitorFont(), width));
        QRandomGenerator random(width);
        MonitorLog log;
        QString text;
        for (int i = 0; i < 400; ++i)
            text += RandomText(random, random.bounded(1, 260)).remove(u'\r').remove(u'\n') + u'\n';
        log.SetText(text);
        rows.Rebuild(log);
        const QList<int> expected = LaidOutRows(rows, log);
        QCOMPARE(KeptRows(rows, log), expected);
        QCOMPARE(rows.Total(), std::accumulate(expected.begin(), expected.end(), 0));
    }

    // Edits anywhere keep the first row of every line as a rebuild from scratch would.
    void rowsFollowEdits() {
        MonitorRows rows, fresh;
        rows.SetFormat(MonitorFont(), 200);
        fresh.SetFormat(MonitorFont(), 200);
        MonitorLog log;
        rows.Rebuild(log);
        QRandomGenerator random(7);
        for (int step = 0; step < 600; ++step) {
            const int pos = random.bounded(log.Length() + 1);
            if (random.bounded(3) == 0 && log.Length() > 0) {
                rows.Update(log, log.Remove(pos, random.bounded(1, 40)));
            } else {
                rows.Update(log, log.Insert(pos, RandomText(random, random.bounded(1, 80))));
            }
            if (step % 50 != 0) continue;
            fresh.Rebuild(log);
            for (int i = 0; i <= log.LineCount(); ++i)
                QCOMPARE(rows.FirstRow(i), fresh.FirstRow(i));
        }
        fresh.Rebuild(log);
        QCOMPARE(rows.Total(), fresh.Total());
        for (int row = 0; row < rows.Total(); ++row) {
            const int line = rows.LineOfRow(row);
            QVERIFY(rows.FirstRow(line) <= row && row < rows.FirstRow(line + 1));
        }
    }

    void appendedEntriesOnePerRow() {
        MonitorRows rows;
        rows.SetFormat(MonitorFont(), 678);
        MonitorLog log;
        rows.Rebuild(log);
        for (int i = 0; i < 1000; ++i)
            rows.Update(log, log.Append(u"接收: \r\n01 03 02 00 FA 38 07\r\n"));
        QCOMPARE(log.LineCount(), 2001);
        QCOMPARE(rows.Total(), 2001);
        QCOMPARE(rows.LineOfRow(2000), 2000);
    }
};

QTEST_MAIN(TestMonitorLog)
#include "test_monitorlog.moc"
