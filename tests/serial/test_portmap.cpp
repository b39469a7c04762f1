// SPDX-License-Identifier: GPL-3.0-or-later
// Port numbers to device paths: the environment list, the system's devices in natural order, Windows names.
#include "serial/portmap.h"

#include <QtTest>

using namespace tk86;

using Entries = std::vector<PortMap::Entry>;

class TestPortMap : public QObject {
    Q_OBJECT
private slots:
    void naturalOrder_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("less");
        QTest::newRow("number by value") << "/dev/ttyS2"
                                         << "/dev/ttyS10" << true;
        QTest::newRow("reverse") << "/dev/ttyS10"
                                 << "/dev/ttyS2" << false;
        QTest::newRow("name before number") << "/dev/ttyACM0"
                                            << "/dev/ttyS0" << true;
        QTest::newRow("USB 9 before 11") << "/dev/ttyUSB9"
                                         << "/dev/ttyUSB11" << true;
        QTest::newRow("prefix first") << "/dev/ttyS"
                                      << "/dev/ttyS0" << true;
        QTest::newRow("same") << "/dev/ttyS1"
                              << "/dev/ttyS1" << false;
        QTest::newRow("long numbers") << "p99999999999999999999"
                                      << "p100000000000000000000" << true;
        QTest::newRow("COM9 before COM10") << "COM9"
                                           << "COM10" << true;
    }
    void naturalOrder() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, less);
        QCOMPARE(NaturalLess(a, b), less);
    }

    void fromEnvironment() {
        const Entries system{{"/dev/ttyUSB0", "FT232R USB UART"}};
        const PortMap m = PortMap::Build(" /tmp/sim ,/dev/ttyUSB0,, /dev/pts/4", system, false);
        QCOMPARE(m.Count(), 4);
        QCOMPARE(m.Path(1), "/tmp/sim");
        QCOMPARE(m.Path(2), "/dev/ttyUSB0");
        QCOMPARE(m.Description(2), "FT232R USB UART");
        QCOMPARE(m.Path(3), ""); // an empty entry keeps its number
        QCOMPARE(m.Path(4), "/dev/pts/4");
        QCOMPARE(m.Path(0), "");
        QCOMPARE(m.Path(5), "");
        QCOMPARE(m.Description(1), "");
    }

    void emptyEnvironmentMeansNoPorts() {
        const Entries system{{"/dev/ttyS0", ""}};
        QCOMPARE(PortMap::Build("", system, false).Count(), 0);
        QCOMPARE(PortMap::Build(" ", system, true).Count(), 0);
    }

    void systemPortsInNaturalOrder() {
        const Entries system{
            {"/dev/ttyUSB10", "c"}, {"/dev/ttyS0", "d"}, {"/dev/ttyUSB2", "b"}, {"/dev/ttyACM0", "a"}};
        const PortMap m = PortMap::Build(QString(), system, false);
        QCOMPARE(m.Count(), 4);
        QCOMPARE((QStringList{m.Path(1), m.Path(2), m.Path(3), m.Path(4)}),
                 (QStringList{"/dev/ttyACM0", "/dev/ttyS0", "/dev/ttyUSB2", "/dev/ttyUSB10"}));
        QCOMPARE(m.Description(4), "c");
    }

    void windowsNamesComPorts() {
        const Entries system{{"\\\\.\\COM3", "USB-SERIAL CH340"}};
        const PortMap m = PortMap::Build(QString(), system, true);
        QCOMPARE(m.Count(), 100);
        QCOMPARE(m.Path(1), "COM1");
        QCOMPARE(m.Path(100), "COM100");
        QCOMPARE(m.Description(3), "USB-SERIAL CH340");
        QCOMPARE(m.Description(13), "");
    }
};

QTEST_GUILESS_MAIN(TestPortMap)
#include "test_portmap.moc"
