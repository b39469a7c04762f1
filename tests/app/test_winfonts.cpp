// SPDX-License-Identifier: GPL-3.0-or-later
// The window font: the program's own texts are drawn from it with the very glyphs of the system's
// Noto serif font, anything else falls back to that font, and the windows open no system CJK font
// file at all.
#include "tests/support/windowfixture.h"

#include "app/look/winfonts.h"
#include "app/monitor/monitorbox.h"
#include "app/startup/appsetup.h"
#include "app/startup/frmSplash.h"
#include "app/startup/language.h"

#include <QAbstractButton>
#include <QFile>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <QThreadPool>
#include <QtTest>

namespace {

bool HasSimSun() {
    return QFontDatabase::hasFamily(QStringLiteral("SimSun"));
}

// Every text a control shows of its own: captions, titles, contents, list entries and tooltips.
QStringList TextsOf(QWidget* control) {
    QStringList texts{control->toolTip()};
    if (auto* label = qobject_cast<QLabel*>(control)) texts << label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(control)) texts << button->text();
    if (auto* frame = qobject_cast<QGroupBox*>(control)) texts << frame->title();
    if (auto* edit = qobject_cast<QLineEdit*>(control)) texts << edit->text();
    if (auto* monitor = qobject_cast<tk86::MonitorBox*>(control)) texts << monitor->toPlainText();
    if (auto* list = qobject_cast<QComboBox*>(control))
        for (int i = 0; i < list->count(); ++i)
            texts << list->itemText(i);
    return texts;
}

QRawFont WindowFace(bool bold) {
    QFont font(tk86::WindowFace());
    font.setPointSizeF(14.25);
    font.setBold(bold);
    return QRawFont::fromFont(font);
}

// A text drawn in one family, as the window draws it.
QImage Drawn(const QString& family, const QString& text, double pointSize, bool bold) {
    QFont font(family);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    QImage image(900, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.drawText(QPointF(4, 56), text);
    return image;
}

// The font files this process holds open or mapped.
QStringList OpenFontFiles() {
    QStringList files;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (maps.open(QIODevice::ReadOnly))
        for (const QByteArray& line : maps.readAll().split('\n'))
            if (line.contains("/fonts/")) files << QString::fromLocal8Bit(line.mid(line.indexOf('/')));
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget().contains(QStringLiteral("/fonts/"))) files << fd.symLinkTarget();
    files.removeDuplicates();
    return files;
}

} // namespace

class TestWinFonts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { tk86::SetUpApplication(); }

    // Both windows drawn, and a message box's font resolved: no font file is opened. First, before
    // the tests below draw from the system font on purpose.
    void windowsOpenNoFontFile() {
        if (!tk86::HasWindowFont()) QSKIP("this build draws from the system's fonts");
        if (HasSimSun()) QSKIP("SimSun is a file of its own");
        WindowFixture fx;
        fx.lib.AddPorts({1});
        frmMain* main = fx.MakeWindow();
        main->show();
        frmSplash splash([] { return nullptr; });
        splash.show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        QVERIFY(QTest::qWaitForWindowExposed(&splash));
        main->grab();
        splash.grab();
        QFontMetrics(QApplication::font()).horizontalAdvance(QStringLiteral("未发现串口!警告"));
        const QStringList files = OpenFontFiles();
        QVERIFY2(files.isEmpty(), qPrintable(files.join(QStringLiteral(", "))));
    }

    // A text the window font lacked would come from the 20 MB system font: every character of
    // every text the two windows carry is in it, in the weight it is drawn in, in either language.
    void windowsTextsAreInTheFace_data() {
        QTest::addColumn<bool>("english");
        QTest::newRow("Chinese") << false;
        QTest::newRow("English") << true;
    }
    void windowsTextsAreInTheFace() {
        QFETCH(bool, english);
        if (!tk86::HasWindowFont()) QSKIP("this build has no window font");
        WindowFixture fx;
        fx.lib.AddPorts({1});
        frmMain* main = fx.MakeWindow();
        frmSplash splash([] { return nullptr; });
        tk86::UseLanguage(english ? tk86::Language::English : tk86::Language::Chinese);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        const QRawFont regular = WindowFace(false), bold = WindowFace(true);
        QVERIFY(regular.isValid() && bold.isValid());
        QCOMPARE(regular.familyName(), tk86::WindowFace());
        QCOMPARE(bold.familyName(), tk86::WindowFace());
        int checked = 0;
        for (QWidget* window : {static_cast<QWidget*>(main), static_cast<QWidget*>(&splash)}) {
            QList<QWidget*> controls = window->findChildren<QWidget*>();
            controls.prepend(window);
            for (QWidget* control : controls) {
                const QRawFont& face = control->font().bold() ? bold : regular;
                const QStringList texts = TextsOf(control) << control->windowTitle();
                for (const QString& text : texts)
                    for (const QChar c : text) {
                        if (c.isSpace() || c == u'&') continue;
                        QVERIFY2(face.supportsCharacter(c),
                                 qPrintable(QStringLiteral("%1 of \"%2\" in %3 (%4)")
                                                .arg(c)
                                                .arg(text, control->objectName(),
                                                     control->font().bold() ? "bold" : "regular")));
                        ++checked;
                    }
            }
        }
        QVERIFY(checked > 300);
        tk86::UseLanguage(tk86::Language::Chinese);
    }

    // The font is cut from Noto Serif CJK SC and draws exactly what it draws.
    void sameGlyphsAsTheSystemFace_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("pointSize");
        QTest::addColumn<bool>("bold");
        QTest::newRow("title") << "TK86调试软件" << 27.75 << true;
        QTest::newRow("captions") << "实时温度(℃) 偏移值设置 传感器类型设置 读取所有" << 14.25 << false;
        QTest::newRow("monitor") << "接收: 01 03 02 00 FA 38 07 发送: 04 02" << 9.0 << false;
        QTest::newRow("small captions") << "通讯口 COM1 9600 None 打开 关闭" << 10.5 << false;
    }
    void sameGlyphsAsTheSystemFace() {
        QFETCH(QString, text);
        QFETCH(double, pointSize);
        QFETCH(bool, bold);
        if (!tk86::HasWindowFont()) QSKIP("this build has no window font");
        if (!QFontDatabase::hasFamily(QStringLiteral("Noto Serif CJK SC")))
            QSKIP("Noto Serif CJK SC is not installed");
        const QImage ours = Drawn(tk86::WindowFace(), text, pointSize, bold);
        QCOMPARE(ours, Drawn(QStringLiteral("Noto Serif CJK SC"), text, pointSize, bold));
        QVERIFY(ours != Drawn(tk86::WindowFace(), text.left(text.size() - 1), pointSize, bold));
    }

    // What a user types or a module sends beyond the program's texts still shows, from the
    // system font.
    void otherCharactersFallBack() {
        if (HasSimSun()) QSKIP("SimSun draws everything here");
        QTextLayout layout(QStringLiteral("鑫"), tk86::SongFont(14.25));
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        QCOMPARE(runs.size(), 1);
        // Qt may report the substitute family in lower case.
        QCOMPARE(runs.first().rawFont().familyName().toLower(), QStringLiteral("noto serif cjk sc"));
        QVERIFY(runs.first().glyphIndexes().first() != 0);
    }

    void programSetUp() {
        QCOMPARE(QApplication::font().family(), QStringLiteral("宋体"));
        QVERIFY(QApplication::font().pointSizeF() > 0);
        QCOMPARE(QApplication::windowIcon().availableSizes().size(), 3);
        QCOMPARE(QThreadPool::globalInstance()->maxThreadCount(), 1);
    }
};

QTEST_MAIN(TestWinFonts)
#include "test_winfonts.moc"
