// SPDX-License-Identifier: GPL-3.0-or-later
// Port numbers to device paths: the environment list, the system's devices in natural order, Windows
// names, and the gateways added after them; the gateway entries' spelling.
#include "serial/netport.h"
#include "serial/portmap.h"

#include <QtTest>

using namespace tk86;

using Entries = std::vector<PortMap::Entry>;

// Checks how port numbers from 1 upwards map to device paths and descriptions, and how gateway
// entries are told apart, parsed, cleaned up and stored. Qt Test runs each slot; where a slot has
// a partner ending in _data, that one fills a table first and the slot then runs once per row,
// fetching columns by name. The map tests pass the environment text, the system's devices, the
// Windows flag and the gateways straight to PortMap::Build, so no real device or variable matters.
// The slots share no state and can run in any order.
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
        // Equal names must give false both ways round: a sort needs a strict order, and an answer
        // of true here would break it.
        QTest::newRow("same") << "/dev/ttyS1"
                              << "/dev/ttyS1" << false;
        // The numbers have 20 and 21 digits, beyond what 64 bits hold, so converting them to an
        // integer would overflow. Comparing as plain text would fail too, since 1 sorts before 9.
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
        // Three commas make four entries, so the map has four ports. Spaces around an entry are
        // trimmed, and the description of port 2 comes from the system entry with the same path.
        const PortMap m = PortMap::Build(" /tmp/sim ,/dev/ttyUSB0,, /dev/pts/4", system, false);
        QCOMPARE(m.Count(), 4);
        QCOMPARE(m.Path(1), "/tmp/sim");
        QCOMPARE(m.Path(2), "/dev/ttyUSB0");
        QCOMPARE(m.Description(2), "FT232R USB UART");
        QCOMPARE(m.Path(3), ""); // an empty entry keeps its number
        QCOMPARE(m.Path(4), "/dev/pts/4");
        // Numbers start at 1. Both 0 and one past the last port give an empty path instead of
        // failing.
        QCOMPARE(m.Path(0), "");
        QCOMPARE(m.Path(5), "");
        QCOMPARE(m.Description(1), "");
    }

    void emptyEnvironmentMeansNoPorts() {
        const Entries system{{"/dev/ttyS0", ""}};
        // An empty string is not a null one: empty means a list that was set and names nothing, so
        // the system's device must not appear. A null QString, as in the next test, stands for no
        // list at all.
        QCOMPARE(PortMap::Build("", system, false).Count(), 0);
        // A blank list also wins over the Windows names, which would otherwise give 100 ports.
        QCOMPARE(PortMap::Build(" ", system, true).Count(), 0);
    }

    void systemPortsInNaturalOrder() {
        const Entries system{
            {"/dev/ttyUSB10", "c"}, {"/dev/ttyS0", "d"}, {"/dev/ttyUSB2", "b"}, {"/dev/ttyACM0", "a"}};
        const PortMap m = PortMap::Build(QString(), system, false);
        QCOMPARE(m.Count(), 4);
        QCOMPARE((QStringList{m.Path(1), m.Path(2), m.Path(3), m.Path(4)}),
                 (QStringList{"/dev/ttyACM0", "/dev/ttyS0", "/dev/ttyUSB2", "/dev/ttyUSB10"}));
        // The description moves with its path when the devices are sorted: "c" came in first, with
        // ttyUSB10, and ends up at port 4.
        QCOMPARE(m.Description(4), "c");
    }

    void windowsNamesComPorts() {
        // Once the escapes are resolved the path reads \\.\COM3, while the map calls the port
        // COM3. The description has to be found in spite of the prefix.
        const Entries system{{"\\\\.\\COM3", "USB-SERIAL CH340"}};
        const PortMap m = PortMap::Build(QString(), system, true);
        // With Windows names the count is fixed at 100, though the system reports a single device,
        // so port n is COMn whether or not it exists.
        QCOMPARE(m.Count(), 100);
        QCOMPARE(m.Path(1), "COM1");
        QCOMPARE(m.Path(100), "COM100");
        QCOMPARE(m.Description(3), "USB-SERIAL CH340");
        QCOMPARE(m.Description(13), "");
    }

    void gatewaysFollowTheOtherPorts_data() {
        QTest::addColumn<QString>("env"); // "<unset>" for none
        QTest::addColumn<QStringList>("network");
        QTest::addColumn<QStringList>("paths");
        const QString a = "tcp://10.0.0.5:4001", b = "tcp://[fe80::1]:502";
        QTest::newRow("after the system's devices")
            << "<unset>" << QStringList{a, b} << QStringList{"/dev/ttyS0", "/dev/ttyUSB0", a, b};
        // The empty second entry still uses up a number, so the added gateway becomes port 4 and
        // not port 3.
        QTest::newRow("after the environment's list")
            << "/tmp/sim,,tcp://127.0.0.1:5020" << QStringList{a}
            << QStringList{"/tmp/sim", "", "tcp://127.0.0.1:5020", a};
        // The first gateway is already port 1 through the environment, so only the other one is
        // added, as port 3. A second copy would give one gateway two numbers.
        QTest::newRow("one listed already keeps its place")
            << a + ",/tmp/sim" << QStringList{b, a} << QStringList{a, "/tmp/sim", b};
        QTest::newRow("each once") << "" << QStringList{a, a, b} << QStringList{a, b};
        QTest::newRow("none") << "/tmp/sim" << QStringList{} << QStringList{"/tmp/sim"};
    }
    void gatewaysFollowTheOtherPorts() {
        QFETCH(QString, env);
        QFETCH(QStringList, network);
        QFETCH(QStringList, paths);
        const Entries system{{"/dev/ttyUSB0", "FT232R"}, {"/dev/ttyS0", ""}};
        // The marker text becomes a null QString here, which selects the system's devices; an
        // empty env is passed on as it is and selects none.
        const PortMap m = PortMap::Build(env == "<unset>" ? QString() : env, system, false, network);
        QStringList got;
        for (int n = 1; n <= m.Count(); ++n)
            got << m.Path(n);
        QCOMPARE(got, paths);
    }

    void gatewayEntries_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("network");
        QTest::addColumn<QString>("host"); // empty: not a well-formed entry
        QTest::addColumn<int>("port");
        QTest::newRow("IPv4") << "tcp://192.168.1.10:4001" << true << "192.168.1.10" << 4001;
        QTest::newRow("name") << "tcp://gw-3.plant.example:502" << true << "gw-3.plant.example" << 502;
        QTest::newRow("scheme in capitals") << "TCP://gw:1" << true << "gw" << 1;
        QTest::newRow("IPv6") << "tcp://[::1]:65535" << true << "::1" << 65535;
        QTest::newRow("port 0") << "tcp://gw:0" << true << "" << 0;
        QTest::newRow("port too big") << "tcp://gw:65536" << true << "" << 0;
        QTest::newRow("port not a number") << "tcp://gw:modbus" << true << "" << 0;
        // Common number conversions accept a leading plus sign, so a successful conversion alone
        // is not enough to accept a port.
        QTest::newRow("port signed") << "tcp://gw:+502" << true << "" << 0;
        QTest::newRow("no port") << "tcp://gw" << true << "" << 0;
        QTest::newRow("no host") << "tcp://:502" << true << "" << 0;
        // Without brackets the colon before the port cannot be told from those of the address.
        QTest::newRow("IPv6 without brackets") << "tcp://::1:502" << true << "" << 0;
        QTest::newRow("a path in it") << "tcp://gw:502/x" << true << "" << 0;
        QTest::newRow("space in the host") << "tcp://g w:502" << true << "" << 0;
        QTest::newRow("label of 63") << "tcp://" + QString(63, 'a') + ".b:1" << true
                                     << QString(63, 'a') + ".b" << 1;
        QTest::newRow("label of 64") << "tcp://" + QString(64, 'a') + ".b:1" << true << "" << 0;
        // Four labels of 62 letters with their dots make 4 * 63 = 252 characters, and the last
        // letter makes 253, the longest name accepted. The next row has one letter more.
        QTest::newRow("name of 253") << "tcp://" + (QString(62, 'a') + '.').repeated(4) + "a:1" << true
                                     << (QString(62, 'a') + '.').repeated(4) + "a" << 1;
        QTest::newRow("name of 254") << "tcp://" + (QString(62, 'a') + '.').repeated(4) + "ab:1" << true << ""
                                     << 0;
        QTest::newRow("dot after the last label") << "tcp://gw.example.:502" << true << "gw.example." << 502;
        QTest::newRow("dot alone") << "tcp://.:502" << true << "" << 0;
        QTest::newRow("empty label") << "tcp://gw..example:502" << true << "" << 0;
        QTest::newRow("leading dot") << "tcp://.gw:502" << true << "" << 0;
        QTest::newRow("two dots after") << "tcp://gw..:502" << true << "" << 0;
        QTest::newRow("hyphen first") << "tcp://-gw:502" << true << "" << 0;
        QTest::newRow("hyphen last in a label") << "tcp://gw-.example:502" << true << "" << 0;
        QTest::newRow("inner hyphens") << "tcp://g--w:502" << true << "g--w" << 502;
        QTest::newRow("underscore") << "tcp://g_w:502" << true << "" << 0;
        QTest::newRow("not ASCII") << QString::fromUtf8("tcp://gé:502") << true << "" << 0;
        QTest::newRow("newline after the host") << "tcp://gw\n:502" << true << "" << 0;
        QTest::newRow("IPv6 with IPv4 last")
            << "tcp://[::ffff:10.0.0.1]:502" << true << "::ffff:10.0.0.1" << 502;
        QTest::newRow("IPv6 not hex") << "tcp://[fe80::g1]:502" << true << "" << 0;
        QTest::newRow("IPv6 one colon") << "tcp://[fe80:1]:502" << true << "" << 0;
        // 44 letters and two colons make 46 characters. All are hex digits or colons, and there
        // are two colons, so neither of the two rows before covers this case.
        QTest::newRow("IPv6 of 46") << "tcp://[" + QString(44, 'a') + "::]:502" << true << "" << 0;
        QTest::newRow("a device") << "/dev/ttyUSB0" << false << "" << 0;
        QTest::newRow("another scheme") << "mbtcp://gw:502" << false << "" << 0;
    }
    void gatewayEntries() {
        QFETCH(QString, path);
        QFETCH(bool, network);
        QFETCH(QString, host);
        QFETCH(int, port);
        QCOMPARE(IsNetworkPort(path), network);
        const auto address = ParseNetworkPort(path);
        // An empty host in the row means that parsing must yield nothing; the row's port is then
        // not compared.
        QCOMPARE(address.has_value(), !host.isEmpty());
        if (!address) return;
        QCOMPARE(address->host, host);
        QCOMPARE(int(address->port), port);
    }

    void gatewayTyped_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("entry"); // empty: refused
        QTest::newRow("host and port") << "192.168.1.10:4001"
                                       << "tcp://192.168.1.10:4001";
        QTest::newRow("with the scheme, spaces around") << "  tcp://gw:502 "
                                                        << "tcp://gw:502";
        // Typed input is rewritten with the scheme in small letters, so one gateway does not end
        // up stored under two spellings.
        QTest::newRow("scheme in capitals") << "TCP://gw:502"
                                            << "tcp://gw:502";
        QTest::newRow("IPv6") << "[fe80::1]:502"
                              << "tcp://[fe80::1]:502";
        QTest::newRow("no port") << "192.168.1.10"
                                 << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("scheme alone") << "tcp://"
                                      << "";
        QTest::newRow("a device") << "/dev/ttyUSB0"
                                  << "";
    }
    void gatewayTyped() {
        QFETCH(QString, typed);
        QFETCH(QString, entry);
        // A refusal becomes a null QString, which compares equal to the empty text in the table.
        QCOMPARE(NetworkPortFromInput(typed).value_or(QString()), entry);
    }

    // The setting keeps the entries apart by spaces; an edited one that is no entry is left out.
    void gatewaysSetting() {
        const QStringList list =
            NetworkPortsFromSetting(" tcp://a:1  tcp://b:2\ttcp://a:1 nonsense tcp://c:0 ");
        QCOMPARE(list, (QStringList{"tcp://a:1", "tcp://b:2"}));
        QCOMPARE(NetworkPortsSetting(list), "tcp://a:1 tcp://b:2");
        // Writing the list and reading it back must give the same list, or the gateways would
        // change from one save to the next.
        QCOMPARE(NetworkPortsFromSetting(NetworkPortsSetting(list)), list);
        QVERIFY(NetworkPortsFromSetting("").isEmpty());
        // Any run of white space separates entries, line ends, vertical tabs and form feeds
        // included.
        QCOMPARE(NetworkPortsFromSetting("\n tcp://a:1\r\n\v\ftcp://b:2\t"),
                 (QStringList{"tcp://a:1", "tcp://b:2"}));
    }
};

// Supplies main with a QCoreApplication, so the test needs no display. The include after it brings
// in the generated meta-object code, which a Q_OBJECT class defined in a source file needs there.
QTEST_GUILESS_MAIN(TestPortMap)
#include "test_portmap.moc"
