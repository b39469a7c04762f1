// SPDX-License-Identifier: GPL-3.0-or-later
// What --port names (a device, an RTU-over-TCP gateway, a Modbus TCP one), and what a gateway refuses
// before anything is opened: an entry that is not well formed, and the line settings it holds itself.
#include "cli/porttarget.h"

#include <QtTest>

using tk86::cli::ParsePort;
using tk86::cli::PortKind;
using tk86::cli::PortRefusal;

// Test columns travel as QVariant, so the enum has to be known to Qt's meta-type system before
// addColumn<PortKind> is used; the macro belongs outside any namespace.
Q_DECLARE_METATYPE(tk86::cli::PortKind)

class TestCliPortTarget : public QObject {
    Q_OBJECT

private slots:
    void portsNamed_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        // This column and the two after it are filled but not read in rows where ok is false.
        QTest::addColumn<PortKind>("kind");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("a device") << "/dev/ttyUSB0" << true << PortKind::Serial << "" << 0;
        QTest::newRow("rtu over tcp")
            << "tcp://192.168.1.10:4001" << true << PortKind::RtuOverTcp << "192.168.1.10" << 4001;
        QTest::newRow("rtu over tcp, a name") << "tcp://gw-3.plant.example:4001" << true
                                              << PortKind::RtuOverTcp << "gw-3.plant.example" << 4001;
        QTest::newRow("modbus tcp") << "mbtcp://127.0.0.1:1502" << true << PortKind::ModbusTcp << "127.0.0.1"
                                    << 1502;
        // 502 is the port registered for Modbus TCP, filled in when the entry gives none.
        QTest::newRow("modbus tcp, its own port")
            << "mbtcp://gw.example" << true << PortKind::ModbusTcp << "gw.example" << 502;
        // The brackets set the address's own colons apart from a port's; they are not part of the
        // host.
        QTest::newRow("modbus tcp, ipv6")
            << "mbtcp://[fe80::1]" << true << PortKind::ModbusTcp << "fe80::1" << 502;
        QTest::newRow("rtu over tcp, ipv6")
            << "tcp://[::1]:5020" << true << PortKind::RtuOverTcp << "::1" << 5020;
        // RTU over TCP has no standard port, so leaving it out is refused instead of filled in.
        QTest::newRow("rtu over tcp wants its port")
            << "tcp://192.168.1.10" << false << PortKind::Serial << "" << 0;
        QTest::newRow("a port beyond 65535") << "mbtcp://h:70000" << false << PortKind::Serial << "" << 0;
        QTest::newRow("no host") << "mbtcp://:502" << false << PortKind::Serial << "" << 0;
        // Without brackets nothing tells where the address ends and the port begins: ::1:5020 is
        // an IPv6 address too.
        QTest::newRow("ipv6 without brackets") << "tcp://::1:5020" << false << PortKind::Serial << "" << 0;
    }
    void portsNamed() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        const auto target = ParsePort(text);
        QCOMPARE(target.has_value(), ok);
        if (!ok) {
            // The option list is empty, so the refusal can come from the entry alone: what
            // ParsePort turns down, PortRefusal must put into words.
            QVERIFY(PortRefusal({text}, {}).contains(QLatin1String("is no gateway")));
            return;
        }
        QFETCH(PortKind, kind);
        QFETCH(QString, host);
        QFETCH(int, port);
        QCOMPARE(target->kind, kind);
        QCOMPARE(target->address.host, host);
        // QCOMPARE wants both sides of one type, and the column is an int.
        QCOMPARE(int(target->address.port), port);
    }

    void lineOptionsRefusedWhereOnlyGatewaysAre_data() {
        QTest::addColumn<QStringList>("ports");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("refusal"); // empty: taken
        // A device has its line set by this side, so --baud is taken.
        QTest::newRow("a device") << QStringList{"/dev/ttyUSB0"} << QStringList{"--baud"} << "";
        QTest::newRow("a gateway, no line options") << QStringList{"tcp://h:1"} << QStringList{} << "";
        QTest::newRow("a gateway and --baud")
            << QStringList{"tcp://h:1"} << QStringList{"--baud"}
            << "--baud does not apply to tcp://h:1: the gateway holds the line settings (set them on the "
               "gateway)";
        // Several options are joined by commas and take the plural "do not apply"; the port is
        // named as it was typed, without the default 502.
        QTest::newRow("modbus tcp and two")
            << QStringList{"mbtcp://h"} << QStringList{"--stop", "--parity"}
            << "--stop, --parity do not apply to mbtcp://h: the gateway holds the line settings (set them "
               "on the gateway)";
        // With two gateways no single one is named, and the text adds what a scan through them
        // still does.
        QTest::newRow("a scan's rates through gateways")
            << QStringList{"tcp://h:1", "mbtcp://g"} << QStringList{"--rates"}
            << "--rates does not apply to a gateway: the gateway holds the line settings (set them on the "
               "gateway); a scan through a gateway walks the addresses only";
        // One device is enough for the rates to be of use, so the gateway beside it causes no
        // refusal.
        QTest::newRow("a scan's rates with a device among them")
            << QStringList{"tcp://h:1", "/dev/ttyUSB0"} << QStringList{"--rates"} << "";
    }
    void lineOptionsRefusedWhereOnlyGatewaysAre() {
        QFETCH(QStringList, ports);
        QFETCH(QStringList, options);
        QFETCH(QString, refusal);
        // An empty column also equals a null QString, so either form of "no refusal" passes.
        QCOMPARE(PortRefusal(ports, options), refusal);
    }
};

QTEST_APPLESS_MAIN(TestCliPortTarget)
#include "test_cli_porttarget.moc"
