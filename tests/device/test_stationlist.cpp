// SPDX-License-Identifier: GPL-3.0-or-later
// The station list "1,2,5-8": what each text reads as, and what each refused one is told as.
#include "device/stationlist.h"

#include <QtTest>

using tk86::StationListFault;

// addColumn and QFETCH in refuses handle the enum through its metatype. The macro specialises a Qt
// template, so it stands at global scope, outside any namespace.
Q_DECLARE_METATYPE(StationListFault)

class TestStationList : public QObject {
    Q_OBJECT
private slots:
    void reads_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("stations");
        QTest::newRow("one") << "7" << QList<int>{7};
        QTest::newRow("lowest and highest") << "1,255" << QList<int>{1, 255};
        QTest::newRow("a range") << "5-8" << QList<int>{5, 6, 7, 8};
        QTest::newRow("a range of one") << "9-9" << QList<int>{9};
        QTest::newRow("mixed") << "1,2,5-8" << QList<int>{1, 2, 5, 6, 7, 8};
        // Ranges expand where they stand and nothing is sorted: 7, then 1, then 3-4 as 3 and 4,
        // then 2.
        QTest::newRow("order kept") << "7,1,3-4,2" << QList<int>{7, 1, 3, 4, 2};
        // Spaces and tabs may surround an item and a range's dash. Between two digits a blank is
        // refused, as "1 2" in refuses_data shows.
        QTest::newRow("blanks around items") << " 1 ,\t2 , 5 - 6 " << QList<int>{1, 2, 5, 6};
        // Read as decimal whatever the zeros: "010" is ten, not octal eight.
        QTest::newRow("leading zeros") << "007,010" << QList<int>{7, 10};
        QTest::newRow("Modbus's reserved ones")
            << "248-255" << QList<int>{248, 249, 250, 251, 252, 253, 254, 255};
        // Built by a loop to hold all 255 stations. reads passes no limit, so this row also pins
        // that the default one lets the full range through.
        QList<int> all;
        for (int s = 1; s <= 255; ++s)
            all << s;
        QTest::newRow("every station") << "1-255" << all;
    }
    void reads() {
        QFETCH(QString, text);
        QFETCH(QList<int>, stations);
        const tk86::StationList l = tk86::ParseStationList(text.toStdString());
        // Checked before the values, so that a refused text fails with its fault's wording and not
        // with a bare list mismatch.
        QVERIFY2(l.ok(), tk86::StationListFaultText(l).c_str());
        // Copied into a QList<int> so that both sides have the one type QCOMPARE needs.
        QCOMPARE(QList<int>(l.stations.begin(), l.stations.end()), stations);
        // Written back, it reads the same.
        QCOMPARE(tk86::ParseStationList(tk86::StationListText(l.stations)).stations, l.stations);
    }

    void refuses_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit"); // 0: none given
        QTest::addColumn<StationListFault>("fault");
        QTest::addColumn<QString>("told");
        QTest::newRow("nothing") << "" << 0 << StationListFault::Empty << "no station given";
        QTest::newRow("blanks") << "  " << 0 << StationListFault::Empty << "no station given";
        QTest::newRow("two commas") << "1,,2" << 0 << StationListFault::EmptyItem
                                    << "an empty item between commas";
        QTest::newRow("trailing comma")
            << "1," << 0 << StationListFault::EmptyItem << "an empty item between commas";
        QTest::newRow("leading comma")
            << ",1" << 0 << StationListFault::EmptyItem << "an empty item between commas";
        // Only the offending item is quoted, not the whole text: "1,x" is told as 'x'.
        QTest::newRow("a word") << "1,x" << 0 << StationListFault::NotStation
                                << "'x' is no station (1 to 255) nor range (5-8)";
        // A leading dash makes neither a negative number nor a range with its low end left out.
        QTest::newRow("negative") << "-3" << 0 << StationListFault::NotStation
                                  << "'-3' is no station (1 to 255) nor range (5-8)";
        QTest::newRow("open range") << "5-" << 0 << StationListFault::NotStation
                                    << "'5-' is no station (1 to 255) nor range (5-8)";
        QTest::newRow("three ends") << "1-2-3" << 0 << StationListFault::NotStation
                                    << "'1-2-3' is no station (1 to 255) nor range (5-8)";
        QTest::newRow("hex") << "0x10" << 0 << StationListFault::NotStation
                             << "'0x10' is no station (1 to 255) nor range (5-8)";
        QTest::newRow("plus sign") << "+4" << 0 << StationListFault::NotStation
                                   << "'+4' is no station (1 to 255) nor range (5-8)";
        QTest::newRow("blank inside")
            << "1 2" << 0 << StationListFault::NotStation << "'1 2' is no station (1 to 255) nor range (5-8)";
        QTest::newRow("semicolons") << "1;2" << 0 << StationListFault::NotStation
                                    << "'1;2' is no station (1 to 255) nor range (5-8)";
        QTest::newRow("broadcast") << "1,0" << 0 << StationListFault::Broadcast
                                   << "'0': 0 is the broadcast address, no station";
        // A 0 at the low end refuses the whole range, and the message quotes the range, not just
        // the 0.
        QTest::newRow("range from 0")
            << "0-3" << 0 << StationListFault::Broadcast << "'0-3': 0 is the broadcast address, no station";
        QTest::newRow("256") << "256" << 0 << StationListFault::Beyond
                             << "'256' is beyond the stations 1 to 255";
        QTest::newRow("range past 255")
            << "250-256" << 0 << StationListFault::Beyond << "'250-256' is beyond the stations 1 to 255";
        // Twenty digits exceed even 64 bits. The number must still count as Beyond, neither
        // wrapping into 1 to 255 nor passing for a word.
        QTest::newRow("beyond any int") << "99999999999999999999" << 0 << StationListFault::Beyond
                                        << "'99999999999999999999' is beyond the stations 1 to 255";
        QTest::newRow("downward") << "8-5" << 0 << StationListFault::Downward
                                  << "the range '8-5' runs downward (write it from low to high)";
        QTest::newRow("twice") << "3,3" << 0 << StationListFault::Twice << "station 3 is given twice";
        QTest::newRow("inside a range")
            << "1-5,3" << 0 << StationListFault::Twice << "station 3 is given twice";
        QTest::newRow("ranges overlap")
            << "1-5,5-9" << 0 << StationListFault::Twice << "station 5 is given twice";
        // Duplicates are found by value, not by spelling: "07" is station 7 again.
        QTest::newRow("leading zero twice")
            << "7,07" << 0 << StationListFault::Twice << "station 7 is given twice";
        QTest::newRow("past a limit") << "1-17" << 16 << StationListFault::TooMany << "more than 16 stations";
        // The limit counts stations over all items, not only within one range.
        QTest::newRow("past a limit in items")
            << "1,2,3" << 2 << StationListFault::TooMany << "more than 2 stations";
    }
    void refuses() {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(StationListFault, fault);
        QFETCH(QString, told);
        // A limit of 0 is never passed on: it selects the call without that argument, which tests
        // the default.
        const tk86::StationList l =
            limit ? tk86::ParseStationList(text.toStdString(), static_cast<std::size_t>(limit))
                  : tk86::ParseStationList(text.toStdString());
        QCOMPARE(l.fault, fault);
        // A refusal leaves no partial result: "1,2,3" with limit 2 must not hand back 1 and 2.
        QVERIFY(l.stations.empty());
        // The text is made from the result alone, so the quoted item, the repeated station and the
        // limit must all come from it.
        QCOMPARE(QString::fromStdString(tk86::StationListFaultText(l)), told);
    }

    // The accepting side of the boundary: 16 stations pass a limit of 16, while refuses_data has
    // 17 refused.
    void limitReachedExactly() {
        const tk86::StationList l = tk86::ParseStationList("1-16", 16);
        QVERIFY(l.ok());
        QCOMPARE(l.stations.size(), std::size_t(16));
    }

    void writtenBack_data() {
        QTest::addColumn<QList<int>>("stations");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << QList<int>{4} << "4";
        QTest::newRow("a run") << QList<int>{1, 2, 3} << "1-3";
        QTest::newRow("a run of two") << QList<int>{1, 2} << "1-2";
        // 5,4 stays two items, since "5-4" would be refused as Downward when read again.
        QTest::newRow("runs only upward") << QList<int>{1, 2, 3, 7, 5, 4} << "1-3,7,5,4";
        // The one row that can't make the round trip: an empty text is refused as Empty.
        QTest::newRow("none") << QList<int>{} << "";
    }
    void writtenBack() {
        QFETCH(QList<int>, stations);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(tk86::StationListText({stations.begin(), stations.end()})), text);
    }
};

// Builds no application object; these tests need no event loop or window. The .moc include after
// it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_APPLESS_MAIN(TestStationList)
#include "test_stationlist.moc"
