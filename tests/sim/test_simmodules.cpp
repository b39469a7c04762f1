// SPDX-License-Identifier: GPL-3.0-or-later
// A line of simulated modules as the command line sets it up: the stations of --address, the
// broken channels of all or one, and each module's own start (address, drift, ID).
#include "sim/modulestarts.h"
#include "sim/options.h"

#include <QtTest>

using namespace tk86::sim;

namespace {
// The rows below hold QStringList while ParseOptions takes standard strings, so each list is
// converted here. A list starts at the first option; no program name goes in front.
std::vector<std::string> Args(const QStringList& l) {
    std::vector<std::string> v;
    for (const QString& s : l)
        v.push_back(s.toStdString());
    return v;
}
// The broken channels of a start as "CH2 CH4".
QString Broken(const ModelStart& s) {
    // The array counts from 0 and the channels from 1, so entries 0 and 2 set give "CH1 CH3". A
    // start with nothing broken gives an empty string.
    QStringList out;
    for (int i = 0; i < 4; ++i)
        if (s.broken[static_cast<std::size_t>(i)]) out << QStringLiteral("CH%1").arg(i + 1);
    return out.join(' ');
}
} // namespace

// Qt Test runs each private slot as a test. A slot with a partner named _data runs once for each
// row that partner adds.
class TestSimModules : public QObject {
    Q_OBJECT
private slots:
    void stations_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QList<int>>("stations");
        QTest::newRow("default") << QStringList{} << QList<int>{1};
        QTest::newRow("one") << QStringList{"--address", "9"} << QList<int>{9};
        QTest::newRow("a list") << QStringList{"--address", "1,2,7"} << QList<int>{1, 2, 7};
        // Both ends of a range belong to it: 3-5 serves 3, 4 and 5.
        QTest::newRow("a range") << QStringList{"--address=3-5"} << QList<int>{3, 4, 5};
        // The list is not sorted. 7 stays in front, and the front station is also what
        // options.address must hold.
        QTest::newRow("order kept") << QStringList{"--address", "7,1-2"} << QList<int>{7, 1, 2};
        // A later --address replaces the whole earlier list instead of adding to it, so nothing of
        // 1-3 is left.
        QTest::newRow("last wins") << QStringList{"--address", "1-3", "--address", "4"} << QList<int>{4};
    }
    void stations() {
        QFETCH(QStringList, args);
        QFETCH(QList<int>, stations);
        const ParseResult r = ParseOptions(Args(args));
        // QCOMPARE leaves the slot when it fails, so the stations are compared only after a
        // successful parse.
        QCOMPARE(r.outcome, ParseResult::Outcome::Run);
        // QCOMPARE wants the same type on both sides, so the parsed stations are copied into a
        // QList<int>.
        QCOMPARE(QList<int>(r.options.stations.begin(), r.options.stations.end()), stations);
        QCOMPARE(int(r.options.address), stations.front());
    }

    // The column "told" is a part of the error text, enough to tell which rule refused the
    // arguments.
    void refused_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("told");
        // The two 1s are not neighbours, so comparing each item with the one before it would miss
        // them.
        QTest::newRow("twice") << QStringList{"--address", "1,2,1"} << "station 1 is given twice";
        QTest::newRow("downward") << QStringList{"--address", "5-3"} << "runs downward";
        QTest::newRow("empty item") << QStringList{"--address", "1,,2"} << "an empty item";
        QTest::newRow("broken station 0") << QStringList{"--broken", "0:2"} << "STATION:CHANNEL, not '0:2'";
        QTest::newRow("broken channel 5") << QStringList{"--broken", "2:5"} << "not '2:5'";
        QTest::newRow("broken no channel") << QStringList{"--broken", "2:"} << "not '2:'";
        // Station and channel are both in range here. What fails is the match against the served
        // list.
        QTest::newRow("broken station not served") << QStringList{"--address", "1,2", "--broken", "9:2"}
                                                   << "--broken 9:2: station 9 is not one of --address";
        // Station 9 was served when --broken was read, but the last --address dropped it. The
        // check must therefore use the final list, after all arguments are in.
        QTest::newRow("broken station of an earlier list")
            << QStringList{"--address", "9", "--broken", "9:2", "--address", "1"} << "station 9 is not one";
    }
    void refused() {
        QFETCH(QStringList, args);
        QFETCH(QString, told);
        const ParseResult r = ParseOptions(Args(args));
        QCOMPARE(r.outcome, ParseResult::Outcome::Error);
        QVERIFY2(QString::fromStdString(r.error).contains(told), r.error.c_str());
    }

    void startsPerStation() {
        // A bare channel breaks it on every station, while STATION:CHANNEL breaks it on that one
        // only.
        const ParseResult r = ParseOptions(
            Args({"--address", "4,2,7", "--broken", "1", "--broken", "7:3", "--restart-code", "1234"}));
        QCOMPARE(r.outcome, ParseResult::Outcome::Run);
        // A generator that repeats itself: the IDs still differ.
        std::uint16_t next = 0;
        // A value already taken is drawn again: station 4 gets 5, station 2 skips 5 and gets 6,
        // station 7 skips 5 and 6 and gets 9. That uses all six entries, so a change that draws
        // more often needs a longer array.
        const std::uint16_t ids[] = {5, 5, 6, 5, 6, 9};
        const auto starts = ModuleStarts(r.options, [&] { return ids[next++]; });
        QCOMPARE(starts.size(), std::size_t(3));
        // The starts follow the order of --address, here 4, 2, 7, not the numeric order.
        QCOMPARE(int(starts[0].address), 4);
        QCOMPARE(int(starts[1].address), 2);
        QCOMPARE(int(starts[2].address), 7);
        QCOMPARE(Broken(starts[0]), QStringLiteral("CH1"));
        QCOMPARE(Broken(starts[1]), QStringLiteral("CH1"));
        // The channel for all stations and the station's own add up; neither replaces the other.
        QCOMPARE(Broken(starts[2]), QStringLiteral("CH1 CH3"));
        QCOMPARE(starts[0].randomId, std::uint16_t(5));
        QCOMPARE(starts[1].randomId, std::uint16_t(6));
        QCOMPARE(starts[2].randomId, std::uint16_t(9));
        // The first starts as a single module does; the others elsewhere on the drift.
        QCOMPARE(starts[0].driftShiftMs, std::int64_t(0));
        QVERIFY(starts[1].driftShiftMs != starts[2].driftShiftMs && starts[1].driftShiftMs != 0);
        for (const ModelStart& s : starts) {
            // The option is read as hexadecimal: "1234" is 0x1234, which is 4660 in decimal.
            QCOMPARE(s.restartCode, std::uint16_t(0x1234));
            QCOMPARE(s.line, r.options.line);
        }
    }

    void usageTellsALine() {
        const QString t = QString::fromStdString(UsageText());
        for (const char* words : {"1,2,5-8", "S:CH", "A broadcast (address 0) reaches", "first of the list"})
            QVERIFY2(t.contains(words), words);
    }

    void neighboursReadOtherTemperatures() {
        // The options are filled by hand, without ParseOptions, so only the station list differs
        // from the defaults.
        Options o;
        o.stations = {1, 2};
        std::uint16_t id = 0;
        const auto starts = ModuleStarts(o, [&] { return ++id; });
        const RegisterModel a(starts[0]), b(starts[1]);
        int differ = 0;
        // Twelve instants, 0 to 55000 ms, times four channels make 48 comparisons. More than half
        // must differ; a few equal readings are allowed, since two curves may meet.
        for (std::int64_t t = 0; t < 60000; t += 5000)
            for (int ch = 0; ch < 4; ++ch)
                differ += a.ChannelTenths(ch, t) != b.ChannelTenths(ch, t);
        QVERIFY2(differ > 24, qPrintable(QString::number(differ)));
    }
};

QTEST_GUILESS_MAIN(TestSimModules)
#include "test_simmodules.moc"
