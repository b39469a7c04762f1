// SPDX-License-Identifier: GPL-3.0-or-later
// The exception names: every code named, the unknown ones by their code, and the one table agreeing
// with the catalogue's English for each Chinese name, so the window and tk86-cli cannot drift apart.
#include "device/exceptions.h"

#include <QFile>
#include <QHash>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// The translations of one context of a .ts catalogue: source -> translation.
QHash<QString, QString> Catalogue(const QString& path, const QString& context) {
    QHash<QString, QString> out;
    QFile f(path);
    // A file that cannot be opened gives an empty hash, which tableMatchesTheCatalogue reports as
    // a failure.
    if (!f.open(QIODevice::ReadOnly)) return out;
    QXmlStreamReader xml(&f);
    // Both outlive the element they come from: in a .ts file a context's name precedes its
    // messages and a source precedes its translation, so a translation is stored under the last
    // source read.
    QString name, source;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        // readElementText leaves the reader on the closing tag, so xml.name() is still "name"
        // afterwards and the two tests below do not match in the same pass.
        if (xml.name() == QLatin1String("name")) name = xml.readElementText();
        if (xml.name() == QLatin1String("source")) source = xml.readElementText();
        if (xml.name() == QLatin1String("translation") && name == context)
            out.insert(source, xml.readElementText());
    }
    return out;
}

} // namespace

class TestExceptions : public QObject {
    Q_OBJECT
private slots:
    // Codes are streamed as plain int because QTest needs the column, the streamed value and
    // QFETCH to agree on the type; the test narrows them to a byte itself.
    void everyCodeIsNamed_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("chinese"); // empty: named by its code alone
        QTest::addColumn<QString>("english");
        QTest::newRow("01") << 0x01 << "非法功能"
                            << "exception 01: illegal function";
        QTest::newRow("02") << 0x02 << "非法数据地址"
                            << "exception 02: illegal data address";
        QTest::newRow("07") << 0x07 << "否定确认"
                            << "exception 07: negative acknowledge";
        QTest::newRow("08") << 0x08 << "存储奇偶性差错"
                            << "exception 08: memory parity error";
        // A code without a Chinese name still gets an English text, made of the code as two
        // upper-case hex digits.
        QTest::newRow("09, which Modbus does not define") << 0x09 << ""
                                                          << "exception 09";
        QTest::newRow("0B") << 0x0B << "网关目标设备无响应"
                            << "exception 0B: gateway target device failed to respond";
        QTest::newRow("00") << 0x00 << ""
                            << "exception 00";
        QTest::newRow("0C") << 0x0C << ""
                            << "exception 0C";
        QTest::newRow("55") << 0x55 << ""
                            << "exception 55";
        QTest::newRow("FF") << 0xFF << ""
                            << "exception FF";
    }
    void everyCodeIsNamed() {
        QFETCH(int, code);
        QFETCH(QString, chinese);
        QFETCH(QString, english);
        const auto c = static_cast<std::uint8_t>(code);
        QCOMPARE(QString::fromStdString(tk86::ExceptionName(c)), chinese);
        QCOMPARE(QString::fromStdString(tk86::ExceptionEnglishText(c)), english);
    }

    // Checks one direction only: a table row must be in the catalogue, but a catalogue entry
    // without a row goes unnoticed.
    void tableMatchesTheCatalogue() {
        const QHash<QString, QString> en =
            Catalogue(QStringLiteral(TK86_SOURCE_DIR "/i18n/tk86_en.ts"), QStringLiteral("Device"));
        QVERIFY(!en.isEmpty());
        for (const tk86::ExceptionRow& row : tk86::Exceptions) {
            // The length is passed explicitly, so the table's text need not end in a zero byte.
            const QString chinese = QString::fromUtf8(row.chinese.data(), qsizetype(row.chinese.size()));
            // value() returns an empty string for a missing key, so presence is checked first and
            // the failure shows the name that is absent.
            QVERIFY2(en.contains(chinese), qPrintable(chinese));
            QCOMPARE(en.value(chinese),
                     QString::fromLatin1(row.english.data(), qsizetype(row.english.size())));
        }
    }
};

QTEST_APPLESS_MAIN(TestExceptions)
#include "test_exceptions.moc"
