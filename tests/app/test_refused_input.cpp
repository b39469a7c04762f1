// SPDX-License-Identifier: GPL-3.0-or-later
// Input the user types, and settings edited by hand: every typed field either gives the request the
// value stands for or is refused with a message and nothing on the wire; any stored "ComPort" and
// "Baudrate" text starts the window normally.
#include "codec/hexframe.h"
#include "platform/settings.h"
#include "tests/support/controls.h"
#include "tests/support/windowfixture.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

constexpr int Port = 1;

// What a typed value stands for in each kind of field; Refused when it must not be sent.
constexpr long Refused = LONG_MIN;

struct Typed {
    const char* tag;
    QString text;
    long station; // Slaveaddr: the station the request goes to
    long address; // fhGPRSaddr: the new station address written
    long tenths;  // just1..4: the offset in tenths
};

QString WithNul() {
    QString s = QStringLiteral("12");
    s.insert(1, QChar(0));
    return s;
}

const Typed Inputs[] = {
    {"empty", "", Refused, Refused, Refused},
    {"spaces", "   ", Refused, Refused, Refused},
    {"letters", "abc", Refused, Refused, Refused},
    {"exponent", "1e3", Refused, Refused, Refused},
    {"hex", "0x10", Refused, Refused, Refused},
    {"comma", "1,5", Refused, Refused, Refused},
    {"minus zero", "-0", 0, 0, 0},
    {"256", "256", Refused, Refused, 2560},
    {"-1", "-1", Refused, Refused, -10},
    {"3276.8", "3276.8", Refused, Refused, Refused},
    {"-3276.9", "-3276.9", Refused, Refused, Refused},
    {"10000 characters", QString(10000, QLatin1Char('1')), Refused, Refused, Refused},
    {"NUL inside", WithNul(), Refused, Refused, Refused},
    {"full-width digits", QStringLiteral("１２"), Refused, Refused, Refused},
    // A station is never rounded: "0.5" would broadcast.
    {"fraction", "2.5", Refused, Refused, 25},
    {"fraction to broadcast", "0.5", Refused, Refused, 5},
    {"negative fraction to broadcast", "-0.4", Refused, Refused, -4},
    // Accepted edges, for contrast.
    {"blanks around", " 12 ", 12, 12, 120},
    {"zero fraction", " 2.0 ", 2, 2, 20},
    {"255", "255", 255, 255, 2550},
    {"3276.7", "3276.7", Refused, Refused, 32767},
    {"-3276.8", "-3276.8", Refused, Refused, -32768},
};

struct Field {
    const char* name;
    const char* button;
    // The request for an accepted value v, without its trailer.
    QString (*request)(long v);
    long Typed::*value;
};

QString Hex2(long v) {
    return QStringLiteral("%1").arg(static_cast<unsigned>(v) & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}
QString Word(long v) {
    const unsigned w = static_cast<unsigned>(v) & 0xFFFF;
    return Hex2(w >> 8) + ' ' + Hex2(w & 0xFF);
}

const Field Fields[] = {
    {"Slaveaddr", "Command20", [](long v) { return Hex2(v) + " 03 00 1E 00 01"; }, &Typed::station},
    {"fhGPRSaddr", "Command21", [](long v) { return "01 06 00 1E " + Word(v); }, &Typed::address},
    {"just1", "Command3", [](long v) { return "01 06 01 F4 " + Word(v); }, &Typed::tenths},
    {"just2", "Command13", [](long v) { return "01 06 01 F5 " + Word(v); }, &Typed::tenths},
    {"just3", "Command15", [](long v) { return "01 06 01 F6 " + Word(v); }, &Typed::tenths},
    {"just4", "Command17", [](long v) { return "01 06 01 F7 " + Word(v); }, &Typed::tenths},
};

tk86::ByteArray Frame(const QString& text) {
    return tk86::CompleteFrame(text.toStdString()).value();
}

} // namespace

class TestRefusedInput : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFixture> fx_;
    frmMain* w_ = nullptr;

    QLineEdit* Edit(const char* name) { return w_->findChild<QLineEdit*>(QString::fromLatin1(name)); }
    QComboBox* Box(const char* name) { return w_->findChild<QComboBox*>(QString::fromLatin1(name)); }

private slots:
    void init() {
        fx_ = std::make_unique<WindowFixture>();
        fx_->lib.AddPort(Port);
        w_ = fx_->MakeWindow();
        w_->AllowMonitor = true;
        Box("ComboPort")->setCurrentIndex(0);
        Box("Combt")->setCurrentIndex(Box("Combt")->findText("9600"));
        w_->findChild<QPushButton*>("cmdOpenPort")->click();
        QVERIFY(tests::Find<tk86::cComm>(w_, "oComm")->PortOpen() != 0);
        fx_->lib.ClearWritten(Port);
        fx_->messages.clear();
        for (const char* f : {"Slaveaddr", "fhGPRSaddr", "just1", "just2", "just3", "just4"})
            Edit(f)->setText("1");
    }
    void cleanup() { fx_.reset(); }

    // Every typed field with every awkward text, pressed on its button.
    void typedField_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("input");
        for (int f = 0; f < int(std::size(Fields)); ++f)
            for (int i = 0; i < int(std::size(Inputs)); ++i)
                QTest::addRow("%s %s", Fields[f].name, Inputs[i].tag) << f << i;
    }
    void typedField() {
        QFETCH(int, field);
        QFETCH(int, input);
        const Field& f = Fields[field];
        const Typed& in = Inputs[input];
        // A read first, so that the reply awaited is one the refused press must leave alone.
        w_->findChild<QPushButton*>("Command29")->click();
        fx_->lib.ClearWritten(Port);
        Edit(f.name)->setText(in.text);
        QCOMPARE(Edit(f.name)->text(), in.text); // nothing cut on the way in
        const QString monitor = w_->MonitorText();
        w_->findChild<QPushButton*>(f.button)->click();

        const long v = in.*f.value;
        if (v == Refused) {
            QCOMPARE(fx_->lib.Written(Port), tk86::ByteArray{});
            QCOMPARE(int(fx_->messages.size()), 1);
            QCOMPARE(fx_->messages[0].icon, tk86::MsgIcon::Information);
            QVERIFY(!fx_->messages[0].text.trimmed().isEmpty());
            QCOMPARE(tests::Pending(w_), 8);
            QCOMPARE(w_->MonitorText(), monitor);
            QCOMPARE(Edit(f.name)->text(), in.text);
            if (QString(f.name) == "Slaveaddr")
                QCOMPARE(Edit("fhGPRSaddr")->text(), QString("1")); // not blanked
        } else {
            QVERIFY2(fx_->messages.empty(), qPrintable(fx_->messages.empty() ? "" : fx_->messages[0].text));
            QCOMPARE(fx_->lib.Writes(Port), std::vector<tk86::ByteArray>{Frame(f.request(v))});
        }
    }

    // "设置所有" checks all four offsets before it sends anything.
    void allOffsetsRefuseAnyBadField_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("input");
        for (int f = 2; f < int(std::size(Fields)); ++f)
            for (int i = 0; i < int(std::size(Inputs)); ++i)
                if (Inputs[i].tenths == Refused)
                    QTest::addRow("%s %s", Fields[f].name, Inputs[i].tag) << f << i;
    }
    void allOffsetsRefuseAnyBadField() {
        QFETCH(int, field);
        QFETCH(int, input);
        Edit(Fields[field].name)->setText(Inputs[input].text);
        w_->findChild<QPushButton*>("Command19")->click();
        QCOMPARE(fx_->lib.Written(Port), tk86::ByteArray{});
        QCOMPARE(int(fx_->messages.size()), 1);
    }
};

// Settings files edited by hand: the window starts with the mended defaults, says nothing, and the
// panel still opens a port and stores proper numbers.
class TestStoredGarbage : public QObject {
    Q_OBJECT

private slots:
    void start_data() {
        QTest::addColumn<QByteArray>("comPort");
        QTest::addColumn<QByteArray>("baudrate");
        QTest::addColumn<int>("portIndex");
        QTest::addColumn<int>("baudIndex");
        QTest::newRow("garbage") << QByteArray("xyz") << QByteArray("fast") << 0 << 0;
        QTest::newRow("huge") << QByteArray("99999999999999999999999") << QByteArray("18446744073709551617")
                              << 0 << 0;
        QTest::newRow("beyond the lists") << QByteArray("2147483647") << QByteArray("12") << -1 << -1;
        QTest::newRow("negative") << QByteArray("-1") << QByteArray("-7") << -1 << -1;
        QTest::newRow("binary") << QByteArray("\x01\xff\xfe\x7f", 4) << QByteArray("\x80\x81\x1b[2J", 6) << 0
                                << 0;
        QTest::newRow("numbers with blanks") << QByteArray(" 2 ") << QByteArray("\t5") << 2 << 5;
        QTest::newRow("mixed") << QByteArray("1x") << QByteArray("5.0") << 0 << 0;
    }
    void start() {
        QFETCH(QByteArray, comPort);
        QFETCH(QByteArray, baudrate);
        QFETCH(int, portIndex);
        QFETCH(int, baudIndex);
        WindowFixture fx;
        fx.lib.AddPorts({1, 2, 3});
        // The store's file, written as an editor would leave it.
        const QString app = tk86::ExecutableBaseName();
        const QString file = tk86::SettingsFilePath(app);
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        QFile ini(file);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Config]\nComPort=" + comPort + "\nBaudrate=" + baudrate + "\n");
        ini.close();

        frmMain* w = fx.MakeWindow();
        QVERIFY(fx.messages.empty());
        auto* ports = w->findChild<QComboBox*>("ComboPort");
        auto* rates = w->findChild<QComboBox*>("Combt");
        QCOMPARE(ports->count(), 3);
        QCOMPARE(ports->currentIndex(), portIndex);
        QCOMPARE(rates->currentIndex(), baudIndex);
        QCOMPARE(fx.lib.OpenPorts(), std::vector<int>{});

        ports->setCurrentIndex(1);
        rates->setCurrentIndex(5);
        w->findChild<QPushButton*>("cmdOpenPort")->click();
        QVERIFY(tests::Find<tk86::cComm>(w, "oComm")->PortOpen() != 0);
        QCOMPARE(WindowFixture::Setting("ComPort"), QString("1"));
        QCOMPARE(WindowFixture::Setting("Baudrate"), QString("5"));
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int status = 0;
    {
        TestRefusedInput t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestStoredGarbage t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

#include "test_refused_input.moc"
