// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The texts of the logger window's chart controls: its menus, the axes, a reopened record, the
// export and the limits (context "frmLogger", as the rest of the window's).
#include <QCoreApplication>
#include <QString>

namespace tk86::logger::text {

inline QString RecordMenu() {
    return QCoreApplication::translate("frmLogger", "记录");
}
inline QString ChartMenu() {
    return QCoreApplication::translate("frmLogger", "图表");
}
inline QString OpenRecord() {
    return QCoreApplication::translate("frmLogger", "打开记录...");
}
inline QString ExportChart() {
    return QCoreApplication::translate("frmLogger", "导出图表...");
}
inline QString LimitsAction() {
    return QCoreApplication::translate("frmLogger", "限值...");
}
inline QString Follow() {
    return QCoreApplication::translate("frmLogger", "跟随最新");
}
inline QString RightAxisMenu() {
    return QCoreApplication::translate("frmLogger", "右轴上的序列");
}
inline QString Axes() {
    return QCoreApplication::translate("frmLogger", "坐标轴");
}
inline QString SharedAxis() {
    return QCoreApplication::translate("frmLogger", "共用一个");
}
inline QString SecondAxis() {
    return QCoreApplication::translate("frmLogger", "第二坐标轴");
}
inline QString OwnAxes() {
    return QCoreApplication::translate("frmLogger", "各自范围");
}
inline QString Station() {
    return QCoreApplication::translate("frmLogger", "站");
}
// logStation's choice of one series of every station: "CH1, 所有站".
inline QString AllStations(const QString& series) {
    return QCoreApplication::translate("frmLogger", "%1, 所有站").arg(series);
}
// A series of that chart: "站 3".
inline QString StationSeries(int station) {
    return QCoreApplication::translate("frmLogger", "站 %1").arg(station);
}

inline QString OpenRecordTitle() {
    return QCoreApplication::translate("frmLogger", "打开记录");
}
inline QString RecordUnreadable(const QString& why) {
    return QCoreApplication::translate("frmLogger", "无法打开记录: %1").arg(why);
}
inline QString RecordNotAFile() {
    return QCoreApplication::translate("frmLogger", "无法打开记录: 不是普通文件");
}
inline QString RecordNotARecord() {
    return QCoreApplication::translate("frmLogger",
                                       "不是数据记录文件: 第一行应为 time,CH1,CH2,CH3,CH4,device_temp");
}
inline QString RecordRead(int rows) {
    return QCoreApplication::translate("frmLogger", "已读取 %1 行。").arg(rows);
}
inline QString RecordCutLine() {
    return QCoreApplication::translate("frmLogger", "最后一行不完整, 已略去。");
}
inline QString RecordBadRows(int rows) {
    return QCoreApplication::translate("frmLogger", "%1 行不是记录行, 已略去。").arg(rows);
}
inline QString RecordTooLong(int rows) {
    return QCoreApplication::translate("frmLogger", "记录过长, 只读取了前 %1 行。").arg(rows);
}
// logStats while a record is shown: "记录: 86400 行", and with several stations the one shown.
inline QString RecordStats(int rows) {
    return QCoreApplication::translate("frmLogger", "记录: %1 行").arg(rows);
}
inline QString StationRows(int station, int rows) {
    return QCoreApplication::translate("frmLogger", "站 %1: %2 行").arg(station).arg(rows);
}

inline QString ExportTitle() {
    return QCoreApplication::translate("frmLogger", "导出图表");
}
inline QString ExportFilter() {
    return QCoreApplication::translate("frmLogger", "PNG 图片 (*.png);;PDF 文件 (*.pdf)");
}
inline QString ExportSuffix() {
    return QCoreApplication::translate("frmLogger", "图表只能保存为 .png 或 .pdf 文件");
}
inline QString ExportFailed(const QString& path) {
    return QCoreApplication::translate("frmLogger", "图表保存失败: %1").arg(path);
}

inline QString LimitsTitle() {
    return QCoreApplication::translate("frmLogger", "限值");
}
inline QString LowLimit() {
    return QCoreApplication::translate("frmLogger", "下限");
}
inline QString HighLimit() {
    return QCoreApplication::translate("frmLogger", "上限");
}
inline QString LimitsHint() {
    return QCoreApplication::translate("frmLogger", "单位 ℃, 最多一位小数; 空白为不设限值。");
}
inline QString LimitNotANumber(const QString& channel) {
    return QCoreApplication::translate("frmLogger", "%1 的限值不是数值").arg(channel);
}
inline QString LimitsCrossed(const QString& channel) {
    return QCoreApplication::translate("frmLogger", "%1 的下限须小于上限").arg(channel);
}
// The logger's limit state and the status bar: "超限: CH1 351.2 > 350, CH3 12 < 20".
inline QString OutsideLimits(const QString& which) {
    return QCoreApplication::translate("frmLogger", "超限: %1").arg(which);
}
// In the chart's place when its module cannot be loaded; why is the system's reason.
inline QString ChartUnavailable(const QString& why) {
    return QCoreApplication::translate("frmLogger",
                                       "图表不可用: 无法加载图表模块。数据照常记录到 CSV 文件。\n%1")
        .arg(why);
}

} // namespace tk86::logger::text
