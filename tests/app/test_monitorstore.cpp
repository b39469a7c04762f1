// SPDX-License-Identifier: GPL-3.0-or-later
// How the monitor's log keeps its text: each line in the smallest form that gives it back exactly
// (hex text as its bytes, Latin-1 a byte a character, the rest two bytes), edits across lines of
// different forms, and the line table's offsets as the log is trimmed at its front again and again.
#include "app/monitor/monitorlog.h"
#include "app/monitor/offsetcolumn.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace Qt::StringLiterals;
using tk86::MonitorLog;
using tk86::OffsetColumn;

class TestMonitorStore : public QObject {
    Q_OBJECT
private slots:
    void forms_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<qsizetype>("bytes");
        QTest::newRow("a frame") << u"01 03 02 00 FA 38 07"_s << qsizetype{7};
        QTest::newRow("a frame with a space after") << u"01 03 FA "_s << qsizetype{3};
        QTest::newRow("one pair") << u"0A"_s << qsizetype{1};
        QTest::newRow("lower-case digits") << u"01 03 fa"_s << qsizetype{8};
        QTest::newRow("two spaces") << u"01  03"_s << qsizetype{6};
        QTest::newRow("a space first") << u" 01 03"_s << qsizetype{6};
        QTest::newRow("odd digit") << u"01 0"_s << qsizetype{4};
        QTest::newRow("Latin-1") << u"Grüße 9600"_s << qsizetype{10};
        QTest::newRow("Chinese") << u"接收: "_s << qsizetype{8};
        QTest::newRow("outside the basic plane") << u"a\U0001F600"_s << qsizetype{6};
        QTest::newRow("a lone surrogate") << QString(QChar(0xD800)) << qsizetype{2};
        QTest::newRow("empty") << QString() << qsizetype{0};
    }
    void forms() {
        QFETCH(QString, line);
        QFETCH(qsizetype, bytes);
        MonitorLog log;
        log.SetText(line);
        QCOMPARE(log.Line(0), line);
        QCOMPARE(log.StoredBytes(), bytes);
        // Typed into, the line changes its form as its text does, and comes back whole.
        log.Insert(0, u"x"_s);
        QCOMPARE(log.Line(0), u"x"_s + line);
        log.Remove(0, 1);
        QCOMPARE(log.Line(0), line);
        QCOMPARE(log.StoredBytes(), bytes);
    }

    // Random edits over lines of every form give the same text as a plain string edited alike.
    void editsAcrossForms() {
        static const QString pieces[] = {u"01 "_s, u"FA"_s, u"接收: "_s,     u"\n"_s, u"\r\n"_s,
                                         u" "_s,   u"é"_s,  u"\U0001F600"_s, u"0"_s};
        QRandomGenerator random(3);
        MonitorLog log;
        QString expected;
        for (int step = 0; step < 3000; ++step) {
            const auto pos = static_cast<qsizetype>(random.bounded(static_cast<int>(expected.size()) + 1));
            if (random.bounded(3) == 0) {
                const auto count = static_cast<qsizetype>(random.bounded(1, 30));
                log.Remove(pos, count);
                expected.remove(pos, count);
            } else {
                QString text;
                for (int i = random.bounded(1, 8); i > 0; --i)
                    text += pieces[random.bounded(static_cast<int>(std::size(pieces)))];
                log.Insert(pos, text);
                expected.insert(pos, MonitorLog::Normalized(text));
            }
            QCOMPARE(log.Length(), expected.size());
            if (step % 100 != 0) continue;
            QCOMPARE(log.Text(u"\n"), expected);
            const auto from = static_cast<qsizetype>(random.bounded(static_cast<int>(expected.size()) + 1));
            QCOMPARE(log.Mid(from, 40), expected.mid(from, 40));
        }
        QCOMPARE(log.Text(u"\n"), expected);
    }

    // A log of frames takes about a byte for each byte of a frame, not six as two-byte text would.
    void framesTakeTheirBytes() {
        MonitorLog log;
        const QString entry = u"接收: \n01 03 08 00 FA 00 FB 00 FC 00 FD 95 D7\n"_s;
        for (int i = 0; i < 1000; ++i)
            log.Append(entry);
        QCOMPARE(log.StoredBytes(), 1000 * (8 + 13));
        QCOMPARE(log.Line(2 * 999 + 1), u"01 03 08 00 FA 00 FB 00 FC 00 FD 95 D7"_s);
    }

    // Offsets moved down by far more than 2^32 in all (a log trimmed at its front for months) stay
    // right: every entry, the distances between them, and the searches.
    void offsetsAcrossTheWrap() {
        constexpr qint64 Step = qint64{1} << 20;
        OffsetColumn column;
        for (qint64 v = 0; v < 1000; ++v)
            column.PushBack(v * Step);
        qint64 moved = 0;
        for (int round = 0; round < 60; ++round) {
            // As a trim does: the first lines go, one short line takes their place, the rest move
            // down; as many new lines come at the end.
            const qint64 first = column.At(100);
            column.Erase(1, 100);
            column.AddFrom(1, 5 - first);
            moved += first - 5;
            for (int i = 0; i < 99; ++i)
                column.PushBack(column.Back() + Step);
            QCOMPARE(column.Size(), std::size_t{1000});
            QCOMPARE(column.At(0), qint64{0});
            QCOMPARE(column.At(1), qint64{5});
            for (std::size_t i = 2; i < column.Size(); ++i)
                QCOMPARE(column.At(i) - column.At(i - 1), Step);
            QCOMPARE(column.UpperBound(5), std::size_t{2});
            QCOMPARE(column.LowerBound(5 + Step), std::size_t{2});
            QCOMPARE(column.UpperBound(column.Back()), std::size_t{1000});
        }
        QVERIFY(moved > (qint64{1} << 32));
    }
};

QTEST_GUILESS_MAIN(TestMonitorStore)
#include "test_monitorstore.moc"
