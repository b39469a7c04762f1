// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/look/accessiblenames.h"

#include <QAccessibleWidget>
#include <QComboBox>
#include <QCoreApplication>
#include <QSet>
#include <QWidget>
#include <array>

namespace tk86 {

namespace {

// Gives controls spoken names from a fixed table and teaches Qt's accessibility layer two kinds of
// interface. NameControls looks up the table's controls in a window, marks each one found and sets
// its translated name. Qt then asks MakeInterface for an object's interface, which answers with a
// NamedList for a marked list and with a window role for a class registered through
// InstallWindowAccessibility. Both entry points install that factory first, and the mark on the
// control and the set of class names are what they share with it.
struct AccessibleName {
    // The control's objectName, matched exactly and with case; a control renamed elsewhere
    // silently loses its name here.
    const char* control;
    // The source text in UTF-8, which is also the key of the catalogue. QT_TRANSLATE_NOOP only
    // marks it for extraction, so the translation happens in NameControls, under the same context.
    const char* name;
};

// Frames and labels are named by their own captions; the title label and the frames stay so.
constexpr std::array<AccessibleName, 89> Names = {{
    // The port panel and the station address of the requests
    {"ComboPort", QT_TRANSLATE_NOOP("AccessibleName", "串口")},
    {"Combt", QT_TRANSLATE_NOOP("AccessibleName", "PC 波特率")},
    {"StopBit", QT_TRANSLATE_NOOP("AccessibleName", "PC 停止位")},
    {"Parity", QT_TRANSLATE_NOOP("AccessibleName", "PC 校验")},
    {"cmdClosePort", QT_TRANSLATE_NOOP("AccessibleName", "关闭串口")},
    {"cmdOpenPort", QT_TRANSLATE_NOOP("AccessibleName", "打开串口")},
    {"Command1", QT_TRANSLATE_NOOP("AccessibleName", "自动查找模块")},
    {"Slaveaddr", QT_TRANSLATE_NOOP("AccessibleName", "请求的站地址")},
    {"Command38", QT_TRANSLATE_NOOP("AccessibleName", "重启模块")},
    // Live temperatures
    {"CH1", QT_TRANSLATE_NOOP("AccessibleName", "CH1 温度")},
    {"CH2", QT_TRANSLATE_NOOP("AccessibleName", "CH2 温度")},
    {"CH3", QT_TRANSLATE_NOOP("AccessibleName", "CH3 温度")},
    {"CH4", QT_TRANSLATE_NOOP("AccessibleName", "CH4 温度")},
    {"Command8", QT_TRANSLATE_NOOP("AccessibleName", "读取 CH1 温度")},
    {"Command9", QT_TRANSLATE_NOOP("AccessibleName", "读取 CH2 温度")},
    {"Command10", QT_TRANSLATE_NOOP("AccessibleName", "读取 CH3 温度")},
    {"Command11", QT_TRANSLATE_NOOP("AccessibleName", "读取 CH4 温度")},
    {"Command12", QT_TRANSLATE_NOOP("AccessibleName", "读取所有通道温度")},
    // Offsets
    {"Command24", QT_TRANSLATE_NOOP("AccessibleName", "重置偏移值")},
    {"just1", QT_TRANSLATE_NOOP("AccessibleName", "CH1 偏移值")},
    {"just2", QT_TRANSLATE_NOOP("AccessibleName", "CH2 偏移值")},
    {"just3", QT_TRANSLATE_NOOP("AccessibleName", "CH3 偏移值")},
    {"just4", QT_TRANSLATE_NOOP("AccessibleName", "CH4 偏移值")},
    {"Command3", QT_TRANSLATE_NOOP("AccessibleName", "设置 CH1 偏移值")},
    {"Command13", QT_TRANSLATE_NOOP("AccessibleName", "设置 CH2 偏移值")},
    {"Command15", QT_TRANSLATE_NOOP("AccessibleName", "设置 CH3 偏移值")},
    {"Command17", QT_TRANSLATE_NOOP("AccessibleName", "设置 CH4 偏移值")},
    {"Command2", QT_TRANSLATE_NOOP("AccessibleName", "读取 CH1 偏移值")},
    {"Command14", QT_TRANSLATE_NOOP("AccessibleName", "读取 CH2 偏移值")},
    {"Command16", QT_TRANSLATE_NOOP("AccessibleName", "读取 CH3 偏移值")},
    {"Command18", QT_TRANSLATE_NOOP("AccessibleName", "读取 CH4 偏移值")},
    {"Command19", QT_TRANSLATE_NOOP("AccessibleName", "设置所有偏移值")},
    {"Command22", QT_TRANSLATE_NOOP("AccessibleName", "读取所有偏移值")},
    // Sensor types
    {"Command30", QT_TRANSLATE_NOOP("AccessibleName", "重置传感器类型")},
    {"IN_Type1", QT_TRANSLATE_NOOP("AccessibleName", "CH1 传感器类型")},
    {"IN_Type2", QT_TRANSLATE_NOOP("AccessibleName", "CH2 传感器类型")},
    {"IN_Type3", QT_TRANSLATE_NOOP("AccessibleName", "CH3 传感器类型")},
    {"IN_Type4", QT_TRANSLATE_NOOP("AccessibleName", "CH4 传感器类型")},
    {"Command26", QT_TRANSLATE_NOOP("AccessibleName", "设置 CH1 传感器类型")},
    {"Command41", QT_TRANSLATE_NOOP("AccessibleName", "设置 CH2 传感器类型")},
    {"Command32", QT_TRANSLATE_NOOP("AccessibleName", "设置 CH3 传感器类型")},
    {"Command34", QT_TRANSLATE_NOOP("AccessibleName", "设置 CH4 传感器类型")},
    {"Command27", QT_TRANSLATE_NOOP("AccessibleName", "读取 CH1 传感器类型")},
    {"Command40", QT_TRANSLATE_NOOP("AccessibleName", "读取 CH2 传感器类型")},
    {"Command31", QT_TRANSLATE_NOOP("AccessibleName", "读取 CH3 传感器类型")},
    {"Command33", QT_TRANSLATE_NOOP("AccessibleName", "读取 CH4 传感器类型")},
    {"Command25", QT_TRANSLATE_NOOP("AccessibleName", "设置所有传感器类型")},
    {"Command28", QT_TRANSLATE_NOOP("AccessibleName", "读取所有传感器类型")},
    // The module's station address, line settings, temperature and ID
    {"fhGPRSaddr", QT_TRANSLATE_NOOP("AccessibleName", "模块站地址")},
    {"Command21", QT_TRANSLATE_NOOP("AccessibleName", "设置模块站地址")},
    {"Command20", QT_TRANSLATE_NOOP("AccessibleName", "读取模块站地址")},
    {"bt", QT_TRANSLATE_NOOP("AccessibleName", "模块波特率")},
    {"Command6", QT_TRANSLATE_NOOP("AccessibleName", "设置模块波特率")},
    {"Command7", QT_TRANSLATE_NOOP("AccessibleName", "读取模块波特率")},
    {"usart_stop", QT_TRANSLATE_NOOP("AccessibleName", "模块停止位")},
    {"Command64", QT_TRANSLATE_NOOP("AccessibleName", "设置模块停止位")},
    {"Command65", QT_TRANSLATE_NOOP("AccessibleName", "读取模块停止位")},
    {"usart_PS", QT_TRANSLATE_NOOP("AccessibleName", "模块校验")},
    {"Command60", QT_TRANSLATE_NOOP("AccessibleName", "设置模块校验")},
    {"Command55", QT_TRANSLATE_NOOP("AccessibleName", "读取模块校验")},
    {"device_Temp", QT_TRANSLATE_NOOP("AccessibleName", "模块内部温度")},
    {"Command37", QT_TRANSLATE_NOOP("AccessibleName", "读取模块内部温度")},
    {"random_ID", QT_TRANSLATE_NOOP("AccessibleName", "模块 ID")},
    {"Command29", QT_TRANSLATE_NOOP("AccessibleName", "读取模块 ID")},
    // The monitor
    {"txtMonitor", QT_TRANSLATE_NOOP("AccessibleName", "通信监视器")},
    {"Command23", QT_TRANSLATE_NOOP("AccessibleName", "清除通信监视器")},
    // The data logger
    {"logInterval", QT_TRANSLATE_NOOP("AccessibleName", "记录间隔(秒)")},
    {"logStations", QT_TRANSLATE_NOOP("AccessibleName", "记录的站地址")},
    {"logStart", QT_TRANSLATE_NOOP("AccessibleName", "开始记录")},
    {"logStop", QT_TRANSLATE_NOOP("AccessibleName", "停止记录")},
    {"logFile", QT_TRANSLATE_NOOP("AccessibleName", "记录文件")},
    {"logBrowse", QT_TRANSLATE_NOOP("AccessibleName", "选择记录文件")},
    {"logChart", QT_TRANSLATE_NOOP("AccessibleName", "温度曲线")},
    // The logger's chart controls, and its limits dialog
    {"logMenuBar", QT_TRANSLATE_NOOP("AccessibleName", "数据记录菜单栏")},
    {"menuRecord", QT_TRANSLATE_NOOP("AccessibleName", "记录菜单")},
    {"menuChart", QT_TRANSLATE_NOOP("AccessibleName", "图表菜单")},
    {"menuRightAxis", QT_TRANSLATE_NOOP("AccessibleName", "右轴序列菜单")},
    {"logFollow", QT_TRANSLATE_NOOP("AccessibleName", "曲线跟随最新数据")},
    {"logAxes", QT_TRANSLATE_NOOP("AccessibleName", "曲线坐标轴")},
    {"logStation", QT_TRANSLATE_NOOP("AccessibleName", "显示的记录站地址")},
    {"logLimitState", QT_TRANSLATE_NOOP("AccessibleName", "超限状态")},
    {"limitLow1", QT_TRANSLATE_NOOP("AccessibleName", "CH1 下限")},
    {"limitHigh1", QT_TRANSLATE_NOOP("AccessibleName", "CH1 上限")},
    {"limitLow2", QT_TRANSLATE_NOOP("AccessibleName", "CH2 下限")},
    {"limitHigh2", QT_TRANSLATE_NOOP("AccessibleName", "CH2 上限")},
    {"limitLow3", QT_TRANSLATE_NOOP("AccessibleName", "CH3 下限")},
    {"limitHigh3", QT_TRANSLATE_NOOP("AccessibleName", "CH3 上限")},
    {"limitLow4", QT_TRANSLATE_NOOP("AccessibleName", "CH4 下限")},
    {"limitHigh4", QT_TRANSLATE_NOOP("AccessibleName", "CH4 上限")},
}};

// Marks a list that the table names.
constexpr const char* NamedProperty = "tk86AccessibleName";

// Qt names a list by its current text on Linux, where a reader is meant to find its label through
// a relation; the window's lists have no label of their own (the frame's caption names the whole
// frame), so those the table names are told by their name, their text being their value.
class NamedList : public QAccessibleWidget {
public:
    // The role goes to the base class, so that a reader still announces a combo box and not a
    // plain widget.
    explicit NamedList(QComboBox* list) : QAccessibleWidget(list, QAccessible::ComboBox) {}

    // The static cast holds because the constructor takes nothing but a QComboBox.
    QComboBox* List() const { return static_cast<QComboBox*>(widget()); }

    // Reads the list at each call and keeps no copy, so a new selection or language shows without
    // a new interface. With the name "模块波特率" and the current text "9600", Name gives the first and
    // Value the second.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return List()->currentText();
        if (t == QAccessible::Name && !List()->accessibleName().isEmpty()) return List()->accessibleName();
        // Reached only when the accessible name is empty: the current text then serves as name and
        // value alike.
        if (t == QAccessible::Name) return List()->currentText();
        return QAccessibleWidget::text(t);
    }
    // Adds to the base widget's state, which already covers such things as focus and being
    // disabled, what marks a list that opens.
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.editable = List()->isEditable();
        return s;
    }
    // These replace the base widget's actions instead of adding to them. Both names open the popup
    // in doAction, and another name does nothing there, so the two methods must change together.
    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString& action) override {
        if (action == showMenuAction() || action == pressAction()) List()->showPopup();
    }
};

// The class names told as windows, written by InstallWindowAccessibility and read by
// MakeInterface. The set is built at first use, so it exists whichever of them comes first. It has
// no lock, so both belong in the GUI thread.
QSet<QString>& WindowClasses() {
    static QSet<QString> classes;
    return classes;
}

// Qt calls this with the object's class name and, while it gets null, again with each base class
// in turn, so a class derived from a registered one is told as a window too. Qt caches the
// interface returned and owns it from then on.
QAccessibleInterface* MakeInterface(const QString& className, QObject* object) {
    // Interfaces are also asked for objects that are not widgets; this test is what permits the
    // static cast to QWidget below.
    if (!object->isWidgetType()) return nullptr;
    if (WindowClasses().contains(className))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    // Looks at the object and not at className, so a marked list of a class derived from QComboBox
    // is caught at the first call, before Qt's own factory can answer for the base class.
    if (auto* list = qobject_cast<QComboBox*>(object); list && list->property(NamedProperty).toBool())
        return new NamedList(list);
    // Null means "not mine": Qt goes on to its other factories, and unmarked lists keep the stock
    // interface.
    return nullptr;
}

// The static's initialiser runs once, however often the two entry points call this.
void InstallFactory() {
    static const bool installed = [] {
        // Qt asks the factory installed last first, so this one comes before the one QApplication
        // installs, provided the application object already exists.
        QAccessible::installFactory(MakeInterface);
        return true;
    }();
    (void)installed;
}

} // namespace

void NameControls(QWidget* window) {
    // Must come before the loop: without the factory, the query below would make a stock interface
    // for a list that had none.
    InstallFactory();
    for (const AccessibleName& entry : Names) {
        // The search goes through all descendants and yields a single widget, so of two controls
        // with the same objectName only one is named.
        auto* control = window->findChild<QWidget*>(QString::fromLatin1(entry.control));
        // Normal, not an error: the table covers more than one window, and each holds just some of
        // the controls.
        if (!control) continue;
        // Set before the interface is queried below, because MakeInterface decides by this mark.
        control->setProperty(NamedProperty, true);
        // Without a translation this returns the source text, so "Command8" is then named "读取 CH1
        // 温度". A later call overwrites the name with the text of the language then in use.
        control->setAccessibleName(QCoreApplication::translate("AccessibleName", entry.name));
        // A list whose interface Qt made before it was named gets ours the next time it is asked for.
        if (auto* list = qobject_cast<QComboBox*>(control)) {
            // The query makes an interface where there is none, and with the mark set that is
            // already a NamedList.
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(list);
            // Only an interface made before the mark fails this cast. Dropping it from Qt's cache
            // is needed, since Qt would otherwise go on returning it. On a repeated call the
            // NamedList stays, as it reads the new name from the list itself.
            if (iface && !dynamic_cast<NamedList*>(iface))
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
        }
    }
}

// The name must be the one the meta-object reports, with its namespace if it has one; a class
// without Q_OBJECT reports its base's name. Call this before Qt makes the window's interface,
// because a cached one is not replaced here.
void InstallWindowAccessibility(const char* className) {
    InstallFactory();
    WindowClasses().insert(QString::fromLatin1(className));
}

} // namespace tk86
