// SPDX-License-Identifier: GPL-3.0-or-later
// The window in Chinese or English: the stored choice (Chinese unless English is stored), the menu
// that switches at once, every text of both windows from the catalogue and back to the exact
// Chinese source texts, and every caption within its control in either language.
#include "tests/support/windowfixture.h"

#include "app/look/titlestyle.h"
#include "app/startup/frmSplash.h"
#include "app/startup/language.h"
#include "device/replies.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStatusBar>
#include <QStyleOptionButton>
#include <QTranslator>
#include <QtTest>

namespace {

using Texts = QMap<QString, QString>;

// Every text a window shows of its own, by "control/what": captions, titles, tooltips, the type
// lists' prompt, the menus and the status bar. The monitor is a log and keeps what it logged.
Texts TextsOf(QWidget* window) {
    Texts texts;
    texts[QStringLiteral("window/title")] = window->windowTitle();
    for (QWidget* control : window->findChildren<QWidget*>()) {
        const QString name = control->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_"))) continue;
        if (!control->toolTip().isEmpty()) texts[name + QStringLiteral("/tooltip")] = control->toolTip();
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            texts[name + QStringLiteral("/text")] = button->text();
        if (auto* frame = qobject_cast<QGroupBox*>(control))
            texts[name + QStringLiteral("/title")] = frame->title();
        if (auto* label = qobject_cast<QLabel*>(control))
            texts[name + QStringLiteral("/text")] = label->text();
        if (auto* edit = qobject_cast<QLineEdit*>(control); edit && !qobject_cast<QComboBox*>(edit->parent()))
            texts[name + QStringLiteral("/text")] = edit->text();
        if (auto* box = qobject_cast<QComboBox*>(control)) {
            texts[name + QStringLiteral("/current")] = box->currentText();
            for (int i = 0; i < box->count(); ++i)
                texts[name + QStringLiteral("/item%1").arg(i)] = box->itemText(i);
        }
        if (auto* menu = qobject_cast<QMenu*>(control))
            texts[name + QStringLiteral("/title")] = menu->title();
    }
    for (QAction* action : window->findChildren<QAction*>())
        if (!action->objectName().isEmpty())
            texts[action->objectName() + QStringLiteral("/text")] = action->text();
    return texts;
}

bool HasChinese(const QString& text) {
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    return han.match(text).hasMatch();
}

// Texts that are the same in both languages: each language named in itself, in the menu named in both.
bool BothLanguages(const QString& text) {
    return text == QStringLiteral("语言 / Language") || text == QStringLiteral("中文");
}

const QTranslator& Catalogue() {
    static QTranslator catalogue;
    static const bool loaded = catalogue.load(QStringLiteral(":/i18n/tk86_en.qm"));
    Q_UNUSED(loaded);
    return catalogue;
}

// The catalogue's English for a Chinese text as the windows show it. The few texts the code puts
// together (a part of the catalogue and a number, a name) are rebuilt from their parts; every other
// text is an entry of its own, or no text of the catalogue at all ("CLR", "9600", "COM1").
QString English(const QString& key, const QString& chinese) {
    const auto tr = [](const char* context, const char* source) {
        return Catalogue().translate(context, source);
    };
    if (key == QStringLiteral("window/title") && chinese.startsWith(QStringLiteral("TK86 调试软件 ")))
        return tr("frmMain", "TK86 调试软件 ") + chinese.mid(QStringLiteral("TK86 调试软件 ").size());
    if (key == QStringLiteral("Label1/text"))
        return tr("frmSplash", "TK86 温度变送模块调试软件 岚栖测控电子有限公司") + QStringLiteral(" V1.0");
    if (key == QStringLiteral("statusCounters/text")) {
        const QRegularExpression counts(QStringLiteral("^发送 (\\d+)  接收 (\\d+)  错误 (\\d+)$"));
        const auto m = counts.match(chinese);
        if (m.hasMatch())
            return tr("StatusText", "发送 %1  接收 %2  错误 %3")
                .arg(m.captured(1), m.captured(2), m.captured(3));
    }
    const QByteArray source = chinese.toUtf8();
    for (const char* context : {"frmMain", "frmSplash", "StatusText", tk86::DeviceTextContext}) {
        const QString english = tr(context, source.constData());
        if (!english.isEmpty()) return english;
    }
    return chinese;
}

void Switch(QWidget* window, const char* action) {
    window->findChild<QAction*>(QString::fromLatin1(action))->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}

// The space a push button leaves its caption: its contents, within the frame and the style's margin.
int CaptionRoom(QPushButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    if (button->autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
    const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    return contents.width();
}

// The English captions that come nearest their control's edge, and the pixels they keep from it.
int MarginOf(const QString& text) {
    static const QMap<QString, int> margins = {{QStringLiteral("Choose"), 3}, {QStringLiteral("Close"), 3}};
    return margins.value(text, 0);
}

// Every caption of the window that does not fit its control, with its text and the pixels it needs
// and has.
QStringList Overflows(QWidget* window) {
    QStringList out;
    const auto report = [&out](const QWidget* control, const QString& text, int needs, int has) {
        needs += MarginOf(text);
        if (needs > has)
            out << QStringLiteral("%1 \"%2\": %3 > %4").arg(control->objectName(), text).arg(needs).arg(has);
    };
    for (QWidget* control : window->findChildren<QWidget*>()) {
        if (!control->isVisibleTo(window)) continue;
        const QFontMetrics metrics(control->font());
        if (auto* button = qobject_cast<QPushButton*>(control))
            report(button, button->text(), metrics.horizontalAdvance(button->text()), CaptionRoom(button));
        if (auto* label = qobject_cast<QLabel*>(control); label && !label->text().isEmpty())
            report(label, label->text(), metrics.horizontalAdvance(label->text()),
                   label->contentsRect().width());
        if (auto* edit = qobject_cast<QLineEdit*>(control); edit && !edit->text().isEmpty()) {
            // QLineEdit keeps two pixels either side of its text.
            const int room = edit->contentsRect().marginsRemoved(edit->textMargins()).width() - 4;
            report(edit, edit->text(), metrics.horizontalAdvance(edit->text()), room);
        }
        if (auto* frame = qobject_cast<QGroupBox*>(control); frame && !frame->title().isEmpty()) {
            // The caption's glyphs stay inside the frame's line and clear of the controls in it (the
            // "Reset" buttons stand in the caption's row).
            const QRect ink = tk86::FrameTitleInk(frame);
            report(frame, frame->title(), metrics.horizontalAdvance(frame->title()),
                   tk86::FrameBorder(frame).right() - tk86::FrameLineWidth - ink.left());
            for (QWidget* child : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (child->isVisibleTo(window) && child->geometry().intersects(ink))
                    out << QStringLiteral("%1 \"%2\" runs into %3")
                               .arg(frame->objectName(), frame->title(), child->objectName());
        }
    }
    if (auto* main = qobject_cast<QMainWindow*>(window)) {
        // No menu is pushed into an overflow button.
        const int menus = main->menuBar()->sizeHint().width();
        report(main->menuBar(), QStringLiteral("menus"), menus, main->width());
    }
    return out;
}

} // namespace

class TestLanguage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(!Catalogue().isEmpty());
        // Whatever the system's locale says, only the stored choice counts.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void cleanup() { tk86::UseLanguage(tk86::Language::Chinese); }

    void storedChoice_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("english");
        QTest::newRow("nothing stored") << QString() << false;
        QTest::newRow("Chinese") << "zh_CN" << false;
        QTest::newRow("English") << "en" << true;
        QTest::newRow("another language") << "fr" << false;
        QTest::newRow("the locale's spelling") << "en_US" << false;
    }
    void storedChoice() {
        QFETCH(QString, stored);
        QFETCH(bool, english);
        WindowFixture fx;
        if (!stored.isNull()) fx.Store(QStringLiteral("Language"), stored);
        tk86::UseLanguage(tk86::StoredLanguage());
        fx.lib.AddPorts({1});
        frmMain* w = fx.MakeWindow();
        QCOMPARE(tests::Ctl<QGroupBox>(w, "Frame1")->title(),
                 english ? QStringLiteral("Port") : QStringLiteral("通迅口"));
        QCOMPARE(tests::Ctl<QAction>(w, "actionLanguageEnglish")->isChecked(), english);
        QCOMPARE(tests::Ctl<QAction>(w, "actionLanguageChinese")->isChecked(), !english);
        // The monitor's first lines are in the language the window starts in.
        QCOMPARE(w->MonitorText().startsWith(QStringLiteral("This tool")), english);
    }

    // English from the menu, at once and remembered; Chinese again, and English once more: each
    // time every text is the catalogue's, or exactly the Chinese the window started with.
    void switchingBackAndForth() {
        WindowFixture fx;
        fx.lib.AddPorts({1, 2});
        frmMain* w = fx.MakeWindow();
        frmSplash splash([] { return nullptr; });
        const Texts chinese = TextsOf(w), chineseSplash = TextsOf(&splash);
        const QString log = w->MonitorText();
        QVERIFY(chinese.size() > 100);

        for (int round = 0; round < 2; ++round) {
            Switch(w, "actionLanguageEnglish");
            QCOMPARE(fx.Setting(QStringLiteral("Language")), QStringLiteral("en"));
            QVERIFY(tests::Ctl<QAction>(w, "actionLanguageEnglish")->isChecked());
            for (const auto& [window, before] : {std::pair{static_cast<QWidget*>(w), chinese},
                                                 std::pair{static_cast<QWidget*>(&splash), chineseSplash}}) {
                const Texts now = TextsOf(window);
                QCOMPARE(now.keys(), before.keys());
                for (auto it = before.begin(); it != before.end(); ++it) {
                    const QString& english = now[it.key()];
                    QVERIFY2(english == English(it.key(), it.value()),
                             qPrintable(it.key() + QStringLiteral(": ") + english));
                    QVERIFY2(!HasChinese(english) || BothLanguages(english),
                             qPrintable(it.key() + QStringLiteral(": ") + english));
                }
            }
            Switch(w, "actionLanguageChinese");
            QCOMPARE(fx.Setting(QStringLiteral("Language")), QStringLiteral("zh_CN"));
            QCOMPARE(TextsOf(w), chinese);
            QCOMPARE(TextsOf(&splash), chineseSplash);
        }
        // What the monitor logged stays as it was logged.
        QCOMPARE(w->MonitorText(), log);
    }

    // A text typed into a field over a channel's fault is the user's: a switch leaves it.
    void typedTextStays() {
        WindowFixture fx;
        fx.lib.AddPorts({1});
        frmMain* w = fx.MakeWindow();
        tests::Ctl<QComboBox>(w, "IN_Type2")->setEditText(QStringLiteral("K"));
        tests::Ctl<QLineEdit>(w, "Slaveaddr")->setText(QStringLiteral("7"));
        Switch(w, "actionLanguageEnglish");
        QCOMPARE(tests::Ctl<QComboBox>(w, "IN_Type2")->currentText(), QStringLiteral("K"));
        QCOMPARE(tests::Ctl<QComboBox>(w, "IN_Type1")->currentText(), QStringLiteral("Choose"));
        QCOMPARE(tests::Ctl<QLineEdit>(w, "Slaveaddr")->text(), QStringLiteral("7"));
    }

    // The boxes that tell why nothing was sent, in English; a refused offset still names its channel.
    void messagesInEnglish_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        QTest::newRow("port closed") << "Slaveaddr"
                                     << "1"
                                     << "Command8"
                                     << "The port is not open!";
        QTest::newRow("station") << "Slaveaddr"
                                 << "x"
                                 << "Command8"
                                 << "The station address must be a whole number from 0 to 255!";
        QTest::newRow("new address") << "fhGPRSaddr"
                                     << "256"
                                     << "Command21"
                                     << "The new station address must be a whole number from 0 to 255!";
        QTest::newRow("offset") << "just2"
                                << "1e9"
                                << "Command13"
                                << "CH2: the offset must be a number from -3276.8 to 3276.7!";
        QTest::newRow("no selection") << "Slaveaddr"
                                      << "1"
                                      << "Command6"
                                      << "Please choose first\r\n";
    }
    void messagesInEnglish() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, button);
        QFETCH(QString, message);
        WindowFixture fx;
        fx.lib.AddPorts({1});
        frmMain* w = fx.MakeWindow();
        Switch(w, "actionLanguageEnglish");
        tests::Ctl<QComboBox>(w, "bt")->setCurrentIndex(-1);
        w->findChild<QLineEdit*>(field)->setText(typed);
        w->findChild<QPushButton*>(button)->click();
        QCOMPARE(fx.Texts(), QStringList{message});
    }

    // In English too the sensor-type frame's read buttons say which channel each reads.
    void channelCaptions_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("channel");
        QTest::newRow("CH1") << "Command27"
                             << "CH1";
        QTest::newRow("CH2") << "Command40"
                             << "CH2";
        QTest::newRow("CH3") << "Command31"
                             << "CH3";
        QTest::newRow("CH4") << "Command33"
                             << "CH4";
    }
    void channelCaptions() {
        QFETCH(QString, button);
        QFETCH(QString, channel);
        WindowFixture fx;
        fx.lib.AddPorts({1});
        frmMain* w = fx.MakeWindow();
        Switch(w, "actionLanguageEnglish");
        const QString caption = w->findChild<QPushButton*>(button)->text();
        QVERIFY2(caption.contains(channel), qPrintable(caption));
        QVERIFY2(!HasChinese(caption), qPrintable(caption));
    }

    // Both windows at their fixed sizes and places, every caption whole: in Chinese and in English,
    // with the widest texts the controls take (a channel's fault, the status of an open port).
    void captionsFit_data() {
        QTest::addColumn<bool>("english");
        QTest::newRow("Chinese") << false;
        QTest::newRow("English") << true;
    }
    void captionsFit() {
        QFETCH(bool, english);
        WindowFixture fx;
        fx.lib.AddPorts({1});
        frmMain* w = fx.MakeWindow();
        frmSplash splash([] { return nullptr; });
        const QSize size = w->size();
        const QRect client = w->centralWidget()->geometry();
        if (english) Switch(w, "actionLanguageEnglish");
        QCOMPARE(w->size(), size);
        QCOMPARE(w->centralWidget()->geometry(), client);
        QCOMPARE(splash.size(), QSize(801, 712));
        // A window that starts in English has the same size and places as a Chinese one.
        if (english) {
            tk86::UseLanguage(tk86::Language::English);
            frmMain* started = fx.MakeWindow();
            QCOMPARE(started->size(), size);
            QCOMPARE(started->centralWidget()->geometry(), client);
        }
        for (const char* ch : {"CH1", "CH2", "CH3", "CH4", "device_Temp"})
            tests::Ctl<QLineEdit>(w, ch)->setText(
                QCoreApplication::translate(tk86::DeviceTextContext, tk86::ChannelErrorText));
        tests::Ctl<QPushButton>(w, "cmdOpenPort")->click();
        w->show();
        splash.show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // An open port's line in the status bar, Chinese beside Latin letters, leaves the size as it was.
        QCOMPARE(w->size(), size);
        const QStringList overflows = Overflows(w) + Overflows(&splash);
        QVERIFY2(overflows.isEmpty(), qPrintable(overflows.join(QStringLiteral("\n"))));
    }
};

QTEST_MAIN(TestLanguage)
#include "test_language.moc"
