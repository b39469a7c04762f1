// SPDX-License-Identifier: GPL-3.0-or-later
// The monitor's text store, its rows and its undo history: edits keep the line table right, the row
// count of every line is what a full layout at the box's width gives, also after any mix of edits,
// the log comes down within its limit by whole lines with a note of how many went, and undo steps
// join, move and go as the text around them changes.
#include "app/monitor/monitorlog.h"
#include "app/monitor/monitorrows.h"
#include "app/monitor/monitorundo.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QtTest>

using namespace Qt::StringLiterals;

using tk86::MonitorLog;
using tk86::MonitorRows;
using tk86::MonitorUndo;

namespace {

QList<qsizetype> Starts(const MonitorLog& log) {
    QList<qsizetype> starts;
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
        QTest::addColumn<QList<qsizetype>>("starts");
        QTest::newRow("append to empty") << "" << 0 << 0 << "ab\r\n"
                                         << "ab\n"
                                         << QList<qsizetype>{0, 3};
        QTest::newRow("CR LF, CR and LF each one break") << "" << 0 << 0 << "a\r\nb\rc\nd"
                                                         << "a\nb\nc\nd" << QList<qsizetype>{0, 2, 4, 6};
        QTest::newRow("CR LF split across the text stays two breaks")
            << "a\r" << 2 << 0 << "\nb"
            << "a\n\nb" << QList<qsizetype>{0, 2, 3};
        QTest::newRow("insert inside a line") << "ab\ncd" << 1 << 0 << "X\nY"
                                              << "aX\nYb\ncd" << QList<qsizetype>{0, 3, 6};
        QTest::newRow("remove a line break joins lines") << "ab\ncd\nef" << 2 << 1 << ""
                                                         << "abcd\nef" << QList<qsizetype>{0, 5};
        QTest::newRow("remove across three lines") << "ab\ncd\nef" << 1 << 6 << ""
                                                   << "af" << QList<qsizetype>{0};
        QTest::newRow("replace across lines") << "ab\ncd\nef" << 1 << 4 << "1\n2\n3"
                                              << "a1\n2\n3\nef" << QList<qsizetype>{0, 3, 5, 7};
        QTest::newRow("remove clamps at the end") << "ab\ncd" << 4 << 99 << ""
                                                  << "ab\nc" << QList<qsizetype>{0, 3};
        QTest::newRow("insert beyond the end appends") << "ab" << 99 << 0 << "\n"
                                                       << "ab\n"
                                                       << QList<qsizetype>{0, 3};
    }
    void edits() {
        QFETCH(QString, start);
        QFETCH(int, pos);
        QFETCH(int, removed);
        QFETCH(QString, inserted);
        QFETCH(QString, expected);
        QFETCH(QList<qsizetype>, starts);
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
        for (qsizetype pos = 0; pos <= log.Length(); ++pos)
            QCOMPARE(log.LineOf(pos), lines[pos]);
    }

    // Past its limit the log keeps its newest whole lines, a little under the limit, behind one
    // line that counts what went, those an earlier note stood for included.
    void trimming_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<qsizetype>("limit");
        QTest::addColumn<qsizetype>("keep");
        QTest::addColumn<QString>("expected");
        QString ten;
        for (int i = 0; i < 10; ++i)
            ten += QStringLiteral("line%1\n").arg(i);
        QTest::newRow("within the limit nothing goes") << ten << qsizetype{60} << qsizetype{30} << ten;
        QTest::newRow("the oldest lines go")
            << ten << qsizetype{40} << qsizetype{30} << u"(已删除较早的 8 行)\nline8\nline9\n"_s;
        QTest::newRow("an earlier note counts on")
            << u"(已删除较早的 5 行)\n"_s + ten << qsizetype{40} << qsizetype{30}
            << u"(已删除较早的 13 行)\nline8\nline9\n"_s;
        QTest::newRow("a last line longer than the limit loses its front")
            << u"ab\n"_s + QString(100, u'x') << qsizetype{64} << qsizetype{56}
            << u"(已删除较早的 1 行)\n"_s + QString(43, u'x');
        QTest::newRow("a line that only looks like a note is a line")
            << u"(已删除较早的 5行)\n"_s + ten << qsizetype{40} << qsizetype{30}
            << u"(已删除较早的 9 行)\nline8\nline9\n"_s;
    }
    void trimming() {
        QFETCH(QString, start);
        QFETCH(qsizetype, limit);
        QFETCH(qsizetype, keep);
        QFETCH(QString, expected);
        MonitorLog log;
        log.SetText(start);
        if (const auto trim = log.TrimFor(limit, keep)) {
            log.Remove(0, trim->end);
            log.Insert(0, trim->note);
            QVERIFY(log.Length() <= keep);
        }
        QCOMPARE(log.Text(u"\n"), expected);
        QVERIFY(!log.TrimFor(limit, keep));
    }

    void droppedCount_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<qsizetype>("count"); // -1: no note
        QTest::newRow("a note") << u"(已删除较早的 12 行)"_s << qsizetype{12};
        QTest::newRow("a long count") << MonitorLog::DroppedNote(qsizetype{5} << 40) << (qsizetype{5} << 40);
        QTest::newRow("no digits") << u"(已删除较早的  行)"_s << qsizetype{-1};
        QTest::newRow("not a number") << u"(已删除较早的 1a 行)"_s << qsizetype{-1};
        QTest::newRow("text before it") << u"x(已删除较早的 1 行)"_s << qsizetype{-1};
        QTest::newRow("text after it") << u"(已删除较早的 1 行)x"_s << qsizetype{-1};
    }
    void droppedCount() {
        QFETCH(QString, line);
        QFETCH(qsizetype, count);
        QCOMPARE(MonitorLog::DroppedCount(line).value_or(-1), count);
    }

    // Characters typed, or deleted with one key, one after another in one place make one step;
    // anything else, or a pause of the kind (CloseStep), starts another.
    void undoSteps() {
        using Kind = MonitorUndo::Kind;
        MonitorUndo undo;
        undo.Record({0, {}, u"a"_s}, Kind::Typing);
        undo.Record({1, {}, u"b"_s}, Kind::Typing);
        undo.Record({5, {}, u"c"_s}, Kind::Typing); // elsewhere
        undo.CloseStep();
        undo.Record({6, {}, u"d"_s}, Kind::Typing);
        undo.Record({6, u"x"_s, {}}, Kind::Backspace);
        undo.Record({5, u"y"_s, {}}, Kind::Backspace);
        undo.Record({5, u"z"_s, {}}, Kind::Delete);
        undo.Record({5, u"w"_s, {}}, Kind::Delete);
        undo.Record({5, {}, u"e"_s}, Kind::Other);
        undo.Record({6, {}, u"f"_s}, Kind::Other);
        const QList<QString> expected = {u"6  f"_s, u"5  e"_s, u"5 zw "_s, u"5 yx "_s,
                                         u"6  d"_s, u"5  c"_s, u"0  ab"_s};
        QList<QString> steps;
        while (undo.CanUndo()) {
            const MonitorUndo::Step step = undo.TakeUndo();
            QCOMPARE(step.size(), std::size_t{1});
            steps << QStringLiteral("%1 %2 %3").arg(step[0].at).arg(step[0].removed, step[0].inserted);
        }
        QCOMPARE(steps, expected);
        QVERIFY(undo.CanRedo());
        undo.Record({0, {}, u"g"_s}); // a new edit ends what could be redone
        QVERIFY(!undo.CanRedo());
    }

    // Lines dropped before every step move the steps with the text; a step in the dropped lines
    // goes with every step older than it, on the undo and on the redo side.
    void undoAcrossDroppedLines() {
        MonitorUndo undo;
        undo.Record({50, {}, u"old"_s});
        undo.Record({5, {}, u"gone"_s});
        undo.Record({60, u"r"_s, u"new"_s});
        undo.Record({70, {}, u"redo"_s});
        undo.Record({3, {}, u"redo"_s});
        undo.TakeUndo(); // at 3: redone second
        undo.TakeUndo(); // at 70: redone first
        undo.TextDroppedBefore(20, 8);
        QVERIFY(undo.CanUndo());
        const MonitorUndo::Step step = undo.TakeUndo();
        QCOMPARE(step[0].at, qsizetype{48});
        QCOMPARE(step[0].inserted, u"new"_s);
        QVERIFY(!undo.CanUndo());
        undo.TakeRedo(); // the step just undone
        const MonitorUndo::Step redo = undo.TakeRedo();
        QCOMPARE(redo[0].at, qsizetype{58});
        QVERIFY(!undo.CanRedo());
    }

    // The history holds a bounded number of characters, but the last step always stays.
    void undoCapacity() {
        MonitorUndo undo;
        undo.SetCapacity(10);
        for (int i = 0; i < 5; ++i)
            undo.Record({i * 4, {}, u"abcd"_s});
        int steps = 0;
        while (undo.CanUndo()) {
            undo.TakeUndo();
            ++steps;
        }
        QCOMPARE(steps, 2);
        undo.Clear();
        undo.Record({0, {}, QString(50, u'x')});
        QVERIFY(undo.CanUndo());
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
