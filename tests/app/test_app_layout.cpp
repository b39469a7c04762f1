// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as built: every control by name, its place, texts, lists, tooltips, fonts and
// the state it starts in.
#include "device/commands.h"
#include "tests/support/controls.h"
#include "tests/support/windowfixture.h"

#include "app/look/maker.h"
#include "app/look/titlestyle.h"
#include "app/look/winfonts.h"

#include <QAbstractItemView>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QStatusBar>
#include <QStyleOptionComboBox>
#include <QtTest>

namespace {

// The part of a control's font that the table states; the family is the same for all and is
// checked in fonts().
struct Font {
    double size; // points of 宋体
    bool bold;
};
// The window's font, which every control has that its row gives no other.
constexpr Font Song{14.25, false};
constexpr Font Pt9{9, false};
constexpr Font Pt10_5{10.5, false};
// The only bold font in the table, used by the heading Label5.
constexpr Font Title{27.75, true};

// One row of the expected form. The rows drive controls(), fonts() and frameControlsInsideBorder()
// and are the full list for noOtherControls(), so a control added to the window needs a row here.
struct Control {
    const char* name;
    const char* cls;
    const char* parent;
    // Relative to the parent, at 15 twips to the pixel: ComboPort's 120, 240, 975, 300 is 8, 16,
    // 65, 20 in pixels.
    int left, top, width, height; // twips
    // A null pointer means the text is not compared, while "" demands an empty one.
    const char* text;             // caption, title or text; nullptr for lists
    const char* tip;
    Font font;
};

// clang-format off
const Control Controls[] = {
    {"Label5", "QLabel", "frmMain", 225, 120, 10320, 615, "TK86调试软件", "", Title},
    {"Frame1", "QGroupBox", "frmMain", 240, 840, 3810, 1095, "通迅口", "", Pt9},
    {"ComboPort", "QComboBox", "Frame1", 120, 240, 975, 300, nullptr, "", Pt9},
    {"Combt", "QComboBox", "Frame1", 1200, 240, 1215, 330, nullptr, "不支持43000", Pt10_5},
    {"StopBit", "QComboBox", "Frame1", 2520, 240, 1215, 330, nullptr, "PC端停止位不支持1.5位", Pt10_5},
    {"Parity", "QComboBox", "Frame1", 2520, 600, 1215, 330, nullptr, "校验", Pt10_5},
    {"cmdClosePort", "QPushButton", "Frame1", 480, 600, 555, 345, "关闭", "", Pt9},
    {"cmdOpenPort", "QPushButton", "Frame1", 1440, 585, 585, 345, "打开", "", Pt9},
    {"Command1", "QPushButton", "Frame1", 4200, 225, 1335, 735, "自动查找", "请先关闭串口", Song},
    {"Frame15", "QGroupBox", "frmMain", 4320, 1080, 975, 810, "地址", "", Pt10_5},
    {"Slaveaddr", "QLineEdit", "Frame15", 105, 315, 735, 375, "0", "需要配置的设备的站地址，广播请用0", Song},
    {"Command38", "QPushButton", "frmMain", 5400, 1320, 1335, 615, "重启模块", "", Song},
    {"Frame3", "QGroupBox", "frmMain", 240, 2160, 3135, 2730, "实时温度(℃)", "", Pt10_5},
    {"CH1", "QLineEdit", "Frame3", 105, 315, 1695, 375, "", "", Song},
    {"Command8", "QPushButton", "Frame3", 2025, 315, 855, 375, "读取", "", Song},
    {"CH2", "QLineEdit", "Frame3", 90, 765, 1695, 375, "", "", Song},
    {"Command9", "QPushButton", "Frame3", 2010, 765, 855, 375, "读取", "", Song},
    {"CH3", "QLineEdit", "Frame3", 90, 1215, 1695, 375, "", "", Song},
    {"Command10", "QPushButton", "Frame3", 2010, 1215, 855, 375, "读取", "", Song},
    {"CH4", "QLineEdit", "Frame3", 90, 1665, 1695, 375, "", "", Song},
    {"Command11", "QPushButton", "Frame3", 2010, 1665, 855, 375, "读取", "", Song},
    {"Command12", "QPushButton", "Frame3", 765, 2160, 1665, 375, "读取所有", "", Pt10_5},
    {"Frame2", "QGroupBox", "frmMain", 3600, 2160, 3135, 2730, "偏移值设置", "(-12.8-12.7)", Pt10_5},
    {"Command24", "QPushButton", "Frame2", 2280, 0, 780, 330, "Reset", "", Pt9},
    {"Command3", "QPushButton", "Frame2", 120, 360, 855, 375, "设置", "", Song},
    {"just1", "QLineEdit", "Frame2", 1080, 360, 855, 375, "0", "设置范围为(-12.8~12.7)", Song},
    {"Command2", "QPushButton", "Frame2", 2160, 360, 855, 375, "读取", "", Song},
    {"Command13", "QPushButton", "Frame2", 135, 810, 855, 375, "设置", "", Song},
    {"just2", "QLineEdit", "Frame2", 1095, 810, 855, 375, "0", "设置范围为(-12.8~12.7)", Song},
    {"Command14", "QPushButton", "Frame2", 2175, 810, 855, 375, "读取", "", Song},
    {"Command15", "QPushButton", "Frame2", 135, 1260, 855, 375, "设置", "", Song},
    {"just3", "QLineEdit", "Frame2", 1095, 1260, 855, 375, "0", "设置范围为(-12.8~12.7)", Song},
    {"Command16", "QPushButton", "Frame2", 2175, 1260, 855, 375, "读取", "", Song},
    {"Command17", "QPushButton", "Frame2", 135, 1710, 855, 375, "设置", "", Song},
    {"just4", "QLineEdit", "Frame2", 1095, 1710, 855, 375, "0", "设置范围为(-12.8~12.7)", Song},
    {"Command18", "QPushButton", "Frame2", 2175, 1710, 855, 375, "读取", "", Song},
    {"Command19", "QPushButton", "Frame2", 135, 2160, 1350, 375, "设置所有", "", Pt10_5},
    {"Command22", "QPushButton", "Frame2", 1620, 2160, 1395, 375, "读取所有", "", Pt10_5},
    {"Frame4", "QGroupBox", "frmMain", 6960, 2160, 3675, 2715, "传感器类型设置", "(-12.8-12.7)", Pt10_5},
    {"Command30", "QPushButton", "Frame4", 2745, 0, 780, 330, "Reset", "", Pt9},
    {"Command26", "QPushButton", "Frame4", 135, 360, 735, 375, "设置", "", Song},
    {"IN_Type1", "QComboBox", "Frame4", 990, 360, 1215, 330, "请选择", "", Pt10_5},
    {"Command27", "QPushButton", "Frame4", 2295, 360, 1230, 375, "读取CH1", "", Song},
    {"Command41", "QPushButton", "Frame4", 135, 840, 735, 375, "设置", "", Song},
    {"IN_Type2", "QComboBox", "Frame4", 975, 840, 1215, 330, "请选择", "", Pt10_5},
    {"Command40", "QPushButton", "Frame4", 2295, 840, 1230, 375, "读取CH2", "", Song},
    {"Command32", "QPushButton", "Frame4", 120, 1320, 735, 375, "设置", "", Song},
    {"IN_Type3", "QComboBox", "Frame4", 960, 1320, 1215, 330, "请选择", "", Pt10_5},
    {"Command31", "QPushButton", "Frame4", 2280, 1320, 1230, 375, "读取CH3", "", Song},
    {"Command34", "QPushButton", "Frame4", 120, 1815, 735, 375, "设置", "", Song},
    {"IN_Type4", "QComboBox", "Frame4", 960, 1800, 1215, 330, "请选择", "", Pt10_5},
    {"Command33", "QPushButton", "Frame4", 2280, 1800, 1230, 375, "读取CH4", "", Song},
    {"Command25", "QPushButton", "Frame4", 240, 2280, 1350, 375, "设置所有", "", Pt10_5},
    {"Command28", "QPushButton", "Frame4", 1740, 2280, 1395, 375, "读取所有", "", Pt10_5},
    {"Frame5", "QGroupBox", "frmMain", 240, 5055, 3135, 855, "站地址设置", "", Pt10_5},
    {"Command21", "QPushButton", "Frame5", 120, 360, 855, 375, "设置", "", Song},
    {"fhGPRSaddr", "QLineEdit", "Frame5", 1080, 360, 855, 375, "1", "", Song},
    {"Command20", "QPushButton", "Frame5", 2160, 360, 855, 375, "读取", "", Song},
    {"Frame7", "QGroupBox", "frmMain", 3600, 5055, 3135, 855, "波特率", "", Pt10_5},
    {"Command6", "QPushButton", "Frame7", 120, 360, 735, 375, "设置", "", Song},
    {"bt", "QComboBox", "Frame7", 960, 360, 1215, 330, nullptr, "不支持43000", Pt10_5},
    {"Command7", "QPushButton", "Frame7", 2280, 360, 735, 375, "读取", "", Song},
    {"Frame11", "QGroupBox", "frmMain", 6960, 5040, 3135, 810, "ID", "", Pt10_5},
    {"random_ID", "QLineEdit", "Frame11", 105, 315, 1695, 375, "", "随机ID，会重复", Song},
    {"Command29", "QPushButton", "Frame11", 2025, 315, 855, 375, "读取", "", Song},
    {"Frame24", "QGroupBox", "frmMain", 240, 6000, 3135, 855, "停止位", "", Pt10_5},
    {"Command64", "QPushButton", "Frame24", 120, 360, 735, 375, "设置", "", Song},
    {"usart_stop", "QComboBox", "Frame24", 960, 360, 1215, 330, nullptr, "PC端不支持1.5，可使用2.0停止位测试", Pt10_5},
    {"Command65", "QPushButton", "Frame24", 2280, 360, 735, 375, "读取", "", Song},
    {"Frame23", "QGroupBox", "frmMain", 3600, 6000, 3135, 885, "校验", "", Pt10_5},
    {"Command60", "QPushButton", "Frame23", 120, 360, 735, 375, "设置", "", Song},
    {"usart_PS", "QComboBox", "Frame23", 960, 360, 1215, 330, nullptr, "", Pt10_5},
    {"Command55", "QPushButton", "Frame23", 2280, 360, 735, 375, "读取", "", Song},
    {"Frame16", "QGroupBox", "frmMain", 6960, 6000, 3135, 765, "设备温度", "", Pt10_5},
    {"device_Temp", "QLineEdit", "Frame16", 105, 240, 1695, 375, "", "模块的内部温度", Song},
    {"Command37", "QPushButton", "Frame16", 2040, 315, 855, 375, "读取", "", Song},
    {"Command23", "QPushButton", "frmMain", 9360, 6840, 825, 330, "CLR", "", Song},
    {"txtMonitor", "tk86::MonitorBox", "frmMain", 240, 7035, 10290, 1605, nullptr, "", Pt9},
};

// clang-format on

const QStringList Bauds = {"300",   "600",   "1200",  "2400",  "4800",  "9600",
                           "19200", "38400", "43000", "56000", "57600", "115200"};
// The order matters as well as the contents, since lists() compares the entries one by one.
const QStringList Types = {"PT100", "PT1000", "K", "J", "R", "S", "T", "E", "B", "N"};

// Gives the text a user sees, whatever the widget calls it. A combo box gives its current text,
// which for an editable one is what stands in its edit field. Other classes give an empty string,
// so the table leaves their text null.
QString ControlText(QWidget* w) {
    if (auto* box = qobject_cast<QGroupBox*>(w)) return box->title();
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
    if (auto* button = qobject_cast<QPushButton*>(w)) return button->text();
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
    if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentText();
    return {};
}

// The first and last column in area that holds a dark pixel (text ink on a light ground; the
// antialiased edges of the outer strokes may stay lighter).
QPair<int, int> DarkSpan(const QImage& image, const QRect& area) {
    // Both stay -1 when no dark pixel is found. The span then counts as one column wide, which is
    // too narrow for a port name, so an undrawn name fails the width check in portNamesReadable().
    int first = -1;
    int last = -1;
    // The area must lie inside the image. Its right and bottom edges are included, as QRect counts
    // them.
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (qGray(image.pixel(x, y)) < 160) {
                if (first < 0) first = x;
                last = x;
                // One dark pixel settles the column, so the scan goes on with the next one.
                break;
            }
        }
    }
    return {first, last};
}

} // namespace

// Each test gets its own window on two fake ports, COM1 and COM2, and reads it without sending
// anything. The data-driven tests use the control's object name as the row name and find the
// widget by that tag, so a failure names the control.
class TestAppLayout : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<WindowFixture> fx;
    // Owned by fx and replaced for each test.
    frmMain* w = nullptr;

private slots:
    void init() {
        fx = std::make_unique<WindowFixture>();
        // The ports must be there before the window is made, because its port list is expected to
        // hold them from the start.
        fx->lib.AddPorts({1, 2});
        w = fx->MakeWindow();
    }
    void cleanup() { fx.reset(); }

    void window() {
        QCOMPARE(w->objectName(), QStringLiteral("frmMain"));
        QCOMPARE(w->windowTitle(), QStringLiteral("TK86 调试软件 HTTP://WWW.EXAMPLE.COM"));
        // The same title again, built from the constant: the literal above pins the wording, this
        // line ties it to MakerUrl, so changing only one of them fails.
        QCOMPARE(w->windowTitle(), QStringLiteral("TK86 调试软件 ") + QString(tk86::MakerUrl).toUpper());
        // The client area (the form) keeps its size; the window adds a menu bar and a status bar.
        QWidget* client = w->centralWidget();
        QCOMPARE(client->size(), QSize(718, 587));
        QCOMPARE(client->minimumSize(), QSize(718, 587));
        QCOMPARE(client->maximumSize(), QSize(718, 587));
        // The client area starts right below the menu bar, whose height depends on the style and
        // font and so is read, not written down.
        QCOMPARE(client->pos(), QPoint(0, w->menuBar()->height()));
        // The bars add to the height and not to the width, so the form keeps its 718 by 587 pixels
        // whatever their heights are.
        QCOMPARE(w->size(), QSize(718, w->menuBar()->height() + 587 + w->statusBar()->height()));
        // Equal limits mean that the window cannot be resized.
        QCOMPARE(w->minimumSize(), w->maximumSize());
        const Qt::WindowFlags flags = w->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!w->windowIcon().isNull());
        // Asks for a picture of exactly this size; the loop below only asks what the icon can
        // deliver.
        QVERIFY(w->windowIcon().availableSizes().contains(QSize(24, 24)));
        // QIcon may hand back a smaller pixmap than was asked for, so the size that comes back is
        // compared.
        for (int side : {16, 24, 32, 48, 256}) // decoded, and scaled where no picture has the size
            QCOMPARE(w->windowIcon().pixmap(QSize(side, side)).size(), QSize(side, side));
        QCOMPARE(client->font().family(), QStringLiteral("宋体"));
        // A font set in pixels would report -1 here, so this also shows that the size was given in
        // points.
        QCOMPARE(client->font().pointSizeF(), 14.25);
    }

    void songTiSubstitutes() {
        // Qt keeps substitute names in lower case.
        const QStringList faces = QFont::substitutes(QStringLiteral("宋体"));
        // The order is part of the check: Qt tries substitutes from first to last, so SimSun wins
        // where it is installed and the program's own face comes next.
        QCOMPARE(faces, (QStringList{"simsun", "tk86 song", "noto serif cjk sc", "noto sans cjk sc"}));
        // Without SimSun the window's text is drawn in the window font (the Noto serif glyphs of the
        // program's texts), not a fallback.
        if (!QFontDatabase::hasFamily(QStringLiteral("SimSun")))
            QCOMPARE(QFontInfo(tests::Ctl<QLabel>(w, "Label5")->font()).family(), tk86::WindowFace());
    }

    void centredWhenShown() {
        // The available area leaves out task bars and the like, and frameGeometry includes the
        // window's decoration, so it is the whole window that must be centred.
        const QRect screen = w->screen()->availableGeometry();
        QCOMPARE(w->frameGeometry().center(), screen.center());
    }

    void controls_data() {
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<bool>("hasText");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tip");
        // The place goes in as twips and is converted in controls(), so the rows can be compared
        // with the table directly.
        for (const Control& c : Controls) {
            QTest::newRow(c.name) << c.cls << c.parent << QRect(c.left, c.top, c.width, c.height)
                                  << (c.text != nullptr) << QString::fromUtf8(c.text ? c.text : "")
                                  << QString::fromUtf8(c.tip);
        }
    }
    void controls() {
        QFETCH(QString, cls);
        QFETCH(QString, parent);
        QFETCH(QRect, place);
        QFETCH(bool, hasText);
        QFETCH(QString, text);
        QFETCH(QString, tip);
        // The search covers all levels, so a control in the wrong frame is still found and then
        // fails the parent check below with a clear message.
        auto* control = w->findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(control);
        // The class must match exactly, namespace included; a subclass with its own Q_OBJECT would
        // report another name.
        QCOMPARE(QString(control->metaObject()->className()), cls);
        // Parents are compared by object name. The table's outer controls lie directly in the
        // client area, so that widget has to carry the name frmMain as the window does.
        QCOMPARE(control->parentWidget()->objectName(), parent);
        // Whole-number division by 15. For Label5, 225, 120, 10320, 615 becomes 15, 8, 688, 41.
        const QRect pixels(place.x() / 15, place.y() / 15, place.width() / 15, place.height() / 15);
        QCOMPARE(control->geometry(), pixels);
        if (hasText) QCOMPARE(ControlText(control), text);
        QCOMPARE(control->toolTip(), tip);
    }

    // The window holds no other controls than those of the table, each name once.
    void noOtherControls() {
        // The names the table allows. Comparing whole sets at the end finds both a control that is
        // missing and one too many.
        QSet<QString> expected;
        for (const Control& c : Controls)
            expected.insert(QString::fromUtf8(c.name));
        QSet<QString> found;
        for (QWidget* child : w->findChildren<QWidget*>()) {
            QWidget* holder = child->parentWidget();
            // Only direct children of the client area or of a group box count as controls. This
            // leaves out the parts Qt builds inside them, such as a combo box's edit field or the
            // monitor's scroll bars, and the menu and status bars.
            if (holder == w->centralWidget() || qobject_cast<QGroupBox*>(holder)) {
                // Checked before the insert, since a set would swallow a second control with the
                // same name. A control without a name goes in as an empty string and fails the
                // final comparison.
                QVERIFY2(!found.contains(child->objectName()), qPrintable(child->objectName()));
                found.insert(child->objectName());
            }
        }
        QCOMPARE(found, expected);
    }

    // The expected entries of every combo box in the form, and whether the user may type into it.
    // Only the four sensor type boxes are editable.
    void lists_data() {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<bool>("editable");
        QTest::newRow("Combt") << Bauds << false;
        QTest::newRow("bt") << Bauds << false;
        QTest::newRow("StopBit") << QStringList{"1", "2"} << false;
        QTest::newRow("Parity") << QStringList{"None", "Odd", "Even"} << false;
        QTest::newRow("usart_stop") << QStringList{"1.0", "1.5", "2.0"} << false;
        QTest::newRow("usart_PS") << QStringList{"NONE", "ODD", "EVEN"} << false;
        // Editable so that a box can show the prompt 请选择, which is not one of its entries;
        // initialState() checks that text.
        for (const char* name : {"IN_Type1", "IN_Type2", "IN_Type3", "IN_Type4"})
            QTest::newRow(name) << Types << true;
        // These come from the ports that init() gives the fake serial layer.
        QTest::newRow("ComboPort") << QStringList{"COM1", "COM2"} << false;
    }
    void lists() {
        QFETCH(QStringList, entries);
        QFETCH(bool, editable);
        auto* box = w->findChild<QComboBox*>(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(box);
        QCOMPARE(Entries(box), entries);
        QCOMPARE(box->isEditable(), editable);
    }

    // Takes every row of the table, so a control that merely inherits its font is checked as
    // strictly as one that sets its own.
    void fonts_data() {
        QTest::addColumn<double>("size");
        QTest::addColumn<bool>("bold");
        for (const Control& c : Controls)
            QTest::newRow(c.name) << c.font.size << c.font.bold;
    }
    void fonts() {
        QFETCH(double, size);
        QFETCH(bool, bold);
        auto* control = w->findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(control);
        // This is the family asked for, not the one drawn; songTiSubstitutes() deals with the face
        // that is really used.
        QCOMPARE(control->font().family(), QStringLiteral("宋体"));
        QCOMPARE(control->font().pointSizeF(), size);
        QCOMPARE(control->font().bold(), bold);
    }

    // What each field holds before the user touches it. The index counts for combo boxes only: -1
    // means nothing is selected, and -2 stands in the rows of plain fields, where it is never
    // compared.
    void initialState_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("index");
        for (const char* name : {"CH1", "CH2", "CH3", "CH4", "device_Temp", "random_ID"})
            QTest::newRow(name) << "" << -2;
        QTest::newRow("Slaveaddr") << "0" << -2;
        QTest::newRow("fhGPRSaddr") << "1" << -2;
        for (const char* name : {"just1", "just2", "just3", "just4"})
            QTest::newRow(name) << "0" << -2;
        // Text without a selection: the prompt stands in the edit field while the index stays -1,
        // so it cannot pass for a chosen sensor type.
        for (const char* name : {"IN_Type1", "IN_Type2", "IN_Type3", "IN_Type4"})
            QTest::newRow(name) << "请选择" << -1;
        // The module's own settings start empty, unlike the PC side's below, which start on their
        // first entry.
        for (const char* name : {"bt", "usart_stop", "usart_PS"})
            QTest::newRow(name) << "" << -1;
        QTest::newRow("StopBit") << "1" << 0;
        QTest::newRow("Parity") << "None" << 0;
        QTest::newRow("Combt") << "300" << 0;
        QTest::newRow("ComboPort") << "COM1" << 0;
    }
    void initialState() {
        QFETCH(QString, text);
        QFETCH(int, index);
        auto* control = w->findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(control);
        QCOMPARE(ControlText(control), text);
        // Text alone would not do: an editable box can show an entry's text with no entry
        // selected.
        if (auto* box = qobject_cast<QComboBox*>(control)) QCOMPARE(box->currentIndex(), index);
    }

    void textBoxesCentred() {
        for (QLineEdit* edit : w->findChildren<QLineEdit*>()) {
            // An editable combo box contains a QLineEdit of its own, which findChildren also
            // returns.
            if (edit->objectName().isEmpty() || qobject_cast<QComboBox*>(edit->parentWidget()))
                continue; // the type boxes' own edit fields
            QVERIFY2(edit->alignment().testFlag(Qt::AlignHCenter), qPrintable(edit->objectName()));
        }
    }

    // A control right under a frame's caption never covers the caption's glyphs.
    void frameTitlesUncovered() {
        for (QGroupBox* frame : w->findChildren<QGroupBox*>()) {
            // The rectangle the caption's glyphs cover, in the frame's coordinates, which are also
            // those of the controls' positions below. It must not be empty, or the comparisons
            // would say nothing.
            const QRect ink = tk86::FrameTitleInk(frame);
            QVERIFY(!ink.isEmpty());
            QVERIFY2(ink.top() >= 0, qPrintable(frame->objectName()));
            // Direct children only, because the position of a deeper widget would be relative to
            // some other parent.
            for (QWidget* control : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                // Only controls that share columns with the caption can cover it. Those to the
                // right or left of it are passed over, which lets the Reset buttons sit at the
                // frame's top edge. isHidden tells of an explicit hide, so it works even if the
                // window has not been shown.
                if (control->isHidden() || control->x() >= ink.right() ||
                    control->geometry().right() < ink.left())
                    continue;
                QVERIFY2(ink.bottom() < control->y(),
                         qPrintable(frame->objectName() + " / " + control->objectName()));
            }
        }
    }

    // Every control of a frame lies inside the frame's line, at its place; only the two "Reset"
    // buttons sit on the top edge, and the hidden auto-search button lies beyond the right one.
    void frameControlsInsideBorder() {
        // Command24 and Command30 have a top of 0 in the table, and Command1 starts at 4200 twips
        // in a frame 3810 wide.
        const QSet<QString> onTheEdge = {QStringLiteral("Command24"), QStringLiteral("Command30"),
                                         QStringLiteral("Command1")};
        for (const Control& c : Controls) {
            auto* frame = w->findChild<QGroupBox*>(QString::fromLatin1(c.parent));
            // The outer controls name frmMain as their parent, which is no group box, so the
            // lookup gives null and they are skipped.
            if (!frame || onTheEdge.contains(QString::fromLatin1(c.name))) continue;
            const QRect border = tk86::FrameBorder(frame);
            // The border rectangle includes the line itself. Taking the line's width off all four
            // sides leaves the area that a control may fill without touching the line.
            const QRect inside = border.adjusted(tk86::FrameLineWidth, tk86::FrameLineWidth,
                                                 -tk86::FrameLineWidth, -tk86::FrameLineWidth);
            auto* control = w->findChild<QWidget*>(QString::fromLatin1(c.name));
            QVERIFY(control);
            // A control may reach the edge of the inner area, as contains counts the edges as
            // inside.
            QVERIFY2(inside.contains(control->geometry()),
                     qPrintable(QStringLiteral("%1 in %2: %3 outside %4")
                                    .arg(QString::fromLatin1(c.name), QString::fromLatin1(c.parent))
                                    .arg(QDebug::toString(control->geometry()), QDebug::toString(inside))));
        }
    }

    // The line is drawn where that border lies: left of the caption, the first pixel down from the
    // frame's top that is not background is the top line, and the left line runs down from it.
    void frameLineDrawnAtBorder() {
        // Shown first, so that the frames are drawn with their final style, fonts and sizes.
        w->show();
        for (QGroupBox* frame : w->findChildren<QGroupBox*>()) {
            const QRect border = tk86::FrameBorder(frame);
            const QImage image = frame->grab().toImage();
            // Three pixels in from the left line: far enough to miss it, and still before the
            // caption, whose glyphs would otherwise be met first.
            const int x = border.left() + 3;
            // Row 0 is taken as background, which holds only while the top line lies lower. If the
            // line moved up to row 0 its own colour would be used here and the comparison below
            // would fail.
            const QRgb background = image.pixel(x, 0);
            int firstInk = -1;
            // Ends at the first pixel that differs. If the column is all background, firstInk
            // stays -1 and matches no border.
            for (int y = 0; y < image.height() && firstInk < 0; ++y)
                if (image.pixel(x, y) != background) firstInk = y;
            QVERIFY2(
                firstInk == border.top(),
                qPrintable(frame->objectName() +
                           QStringLiteral(": line at %1, border at %2").arg(firstInk).arg(border.top())));
            // Eight pixels down is past the corner, so this sees the left line itself and not the
            // end of the top one.
            QVERIFY2(image.pixel(border.left(), border.top() + 8) != background,
                     qPrintable(frame->objectName()));
        }
    }

    // COM1 to COM16 (and COM100) are drawn whole in the 65 pixel port list and in its open list:
    // the dark pixels of each name span its glyphs' width and stop short of the field's edge.
    void portNamesReadable() {
        // Joins the two ports from init(): 2 and these 15 make the 17 entries expected below.
        // COM100 is the widest name.
        fx->lib.AddPorts({3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 100});
        // The checks below use the window that Restart returns, not w, which was made before these
        // ports were added.
        frmMain* window = fx->Restart();
        window->show();
        QComboBox* box = tests::Ctl<QComboBox>(window, "ComboPort");
        // The narrow width is what makes this test worth having; if the box were made wider, the
        // names would fit without proving anything.
        QCOMPARE(box->geometry(), QRect(8, 16, 65, 20));
        QCOMPARE(box->count(), 17);
        // Asks the style where the text goes, because the frame and the arrow take a share of the
        // 65 pixels that differs from style to style.
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.subControls = QStyle::SC_All;
        const QRect field =
            box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        // A closed box draws only its current entry, so each name is selected in turn and grabbed
        // afresh.
        for (int i = 0; i < box->count(); ++i) {
            box->setCurrentIndex(i);
            const QString text = box->itemText(i);
            const QPair<int, int> ink = DarkSpan(box->grab().toImage(), field);
            // The label is clipped a pixel inside the field; a clipped name runs up to that edge.
            QVERIFY2(ink.second < field.right() - 1, qPrintable(text));
            // The glyphs' own width is compared, without the space around them. Three pixels are
            // allowed for outer strokes that antialiasing leaves too light for DarkSpan. Together
            // with the check above, this catches a name cut off at either end or shortened with
            // dots.
            QVERIFY2(ink.second - ink.first + 1 >= box->fontMetrics().tightBoundingRect(text).width() - 3,
                     qPrintable(text));
        }
        // Puts the highlight on the first row. Its colours are not dark text on a light ground, so
        // DarkSpan could not read that row, and the loop below starts at 1.
        box->setCurrentIndex(0);
        box->showPopup();
        QAbstractItemView* list = box->view();
        // The list is a window of its own and must be on the screen before its picture and its row
        // positions can be relied on.
        QVERIFY(QTest::qWaitForWindowExposed(list->window()));
        const QImage shown = list->viewport()->grab().toImage();
        for (int i = 1; i < box->count(); ++i) { // the first row is the highlighted one
            const QString text = box->itemText(i);
            // Cut to the visible part, since pixels outside the picture cannot be read. A row
            // scrolled wholly out of view becomes empty and fails, so the open list has to show
            // every port without scrolling.
            const QRect row = list->visualRect(box->model()->index(i, 0)) & list->viewport()->rect();
            QVERIFY2(!row.isEmpty(), qPrintable(text));
            const QPair<int, int> ink = DarkSpan(shown, row);
            QVERIFY2(ink.second < row.right() - 1, qPrintable(text));
            // The same measure as in the closed box, but with the list's own font, which need not
            // be the box's.
            QVERIFY2(ink.second - ink.first + 1 >= list->fontMetrics().tightBoundingRect(text).width() - 3,
                     qPrintable(text));
        }
        // Closed again, so that no popup is left open when cleanup() destroys the window.
        box->hidePopup();
    }

    void titleLabel() {
        // The heading is centred across the form and drawn in pure blue, a colour the table has no
        // column for.
        QCOMPARE(tests::Ctl<QLabel>(w, "Label5")->alignment(), Qt::AlignCenter);
        QCOMPARE(tests::Ctl<QLabel>(w, "Label5")->palette().color(QPalette::Active, QPalette::WindowText),
                 QColor(0, 0, 255));
    }

    void autoSearchButtonHidden() {
        // Until the window is shown, isVisible is false for every control, and the check below
        // would prove nothing.
        w->show();
        // isHidden is true for a control that was hidden itself, whatever its parents do, while
        // isVisible needs the whole chain to be shown. The button is kept out of sight by hiding
        // it and not by disabling it, hence the third check.
        QVERIFY(tests::Ctl<QPushButton>(w, "Command1")->isHidden());
        QVERIFY(!tests::Ctl<QPushButton>(w, "Command1")->isVisible());
        QVERIFY(tests::Ctl<QPushButton>(w, "Command1")->isEnabled());
        // Even shown it would lie beyond its frame's right edge.
        QVERIFY(tests::Ctl<QPushButton>(w, "Command1")->x() >= tests::Ctl<QGroupBox>(w, "Frame1")->width());
    }

    // The timers are looked up by name in two ways, which must lead to the same objects. Timer1
    // has to start stopped with its interval already set, so nothing may fire before the program
    // enables it.
    void timers() {
        QCOMPARE(tests::Ctl<tk86::Timer>(w, "Timer1")->objectName(), QStringLiteral("Timer1"));
        QVERIFY(!tests::Ctl<tk86::Timer>(w, "Timer1")->Enabled());
        QCOMPARE(tests::Ctl<tk86::Timer>(w, "Timer1")->Interval(), 300);
        QCOMPARE(tests::Ctl<tk86::Timer>(w, "timerPCComm")->objectName(), QStringLiteral("timerPCComm"));
        QCOMPARE(w->findChild<tk86::Timer*>(QStringLiteral("Timer1")), tests::Ctl<tk86::Timer>(w, "Timer1"));
        QCOMPARE(w->findChild<tk86::Timer*>(QStringLiteral("timerPCComm")),
                 tests::Ctl<tk86::Timer>(w, "timerPCComm"));
    }

    void monitorBox() {
        tk86::MonitorBox* monitor = tests::Ctl<tk86::MonitorBox>(w, "txtMonitor");
        // The vertical bar is always there, so the width for text does not jump when the first
        // lines scroll. Without a horizontal bar, long lines cannot be scrolled sideways.
        QCOMPARE(monitor->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(monitor->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // Strong focus means that both the Tab key and a click reach the box, so its text can be
        // scrolled from the keyboard.
        QCOMPARE(monitor->focusPolicy(), Qt::StrongFocus);
        QVERIFY(monitor->testAttribute(Qt::WA_InputMethodEnabled));
    }

    // The state after loading and before any press: monitoring is on, the serial object exists,
    // there is no automatic search object, and nothing is pending.
    void membersAfterLoad() {
        QVERIFY(w->AllowMonitor);
        QVERIFY(tests::Find<tk86::cComm>(w, "oComm"));
        QVERIFY(!tests::Find<tk86::cAutoComm>(w, "oAC"));
        QCOMPARE(tests::Pending(w), 0);
    }

    // The command table names only controls of the form: its buttons, what they blank and need, the
    // values they carry and the fields their replies fill.
    void commandRowsNameFormControls() {
        // The table holds string views, which need not end in a zero byte, so the length is passed
        // along. Any widget class will do, since the names stand for text fields as well as combo
        // boxes.
        auto exists = [this](std::string_view name) {
            return w->findChild<QWidget*>(QString::fromUtf8(name.data(), qsizetype(name.size()))) != nullptr;
        };
        QVERIFY(exists(tk86::StationControl));
        for (const tk86::CommandRow& row : tk86::CommandTable()) {
            // A row's own name must belong to a push button, not just to any control, because a
            // row stands for a press.
            QVERIFY2(
                w->findChild<QPushButton*>(QString::fromUtf8(row.name.data(), qsizetype(row.name.size()))),
                row.name.data());
            // Goes through the four lists by address, so none is copied. An empty list is fine:
            // many commands need no input or selection. A misspelt name in the table would fail
            // here, with the row and the name in the message.
            for (const tk86::ControlList* list : {&row.blanks, &row.needsSelection, &row.inputs, &row.fills})
                for (std::string_view name : *list)
                    QVERIFY2(exists(name), (std::string(row.name) + ": " + std::string(name)).c_str());
        }
    }
};

// Supplies main with a QApplication, which the widgets need before the first window is made.
QTEST_MAIN(TestAppLayout)
#include "test_app_layout.moc"
