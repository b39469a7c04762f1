// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every text of the data logger window, in one place, through Qt's translation system (context
// "frmLogger"; the Chinese texts are the catalogue's source texts).
#include "app/logger/logcycle.h"

#include <QCoreApplication>
#include <QString>

namespace tk86::logger::text {

inline QString WindowTitle() {
    return QCoreApplication::translate("frmLogger", "数据记录");
}
inline QString Interval() {
    return QCoreApplication::translate("frmLogger", "间隔(秒)");
}
inline QString Start() {
    return QCoreApplication::translate("frmLogger", "开始");
}
inline QString Stop() {
    return QCoreApplication::translate("frmLogger", "停止");
}
inline QString File() {
    return QCoreApplication::translate("frmLogger", "文件");
}
inline QString Browse() {
    return QCoreApplication::translate("frmLogger", "浏览...");
}
inline QString BrowseTitle() {
    return QCoreApplication::translate("frmLogger", "数据记录文件");
}
inline QString CsvFilter() {
    return QCoreApplication::translate("frmLogger", "CSV 文件 (*.csv);;所有文件 (*)");
}
inline QString InternalSeries() {
    return QCoreApplication::translate("frmLogger", "设备温度");
}
inline QString NoValue() {
    return QCoreApplication::translate("frmLogger", "—");
}
inline QString TimeAxis() {
    return QCoreApplication::translate("frmLogger", "时间");
}
inline QString TempAxis() {
    return QCoreApplication::translate("frmLogger", "温度(℃)");
}
// "周期: 12  缺失应答: 1  跳过: 0"
inline QString Stats(const LogStats& s) {
    return QCoreApplication::translate("frmLogger", "周期: %1  缺失应答: %2  跳过: %3")
        .arg(s.cycles)
        .arg(s.missed)
        .arg(s.skipped);
}
inline QString Running() {
    return QCoreApplication::translate("frmLogger", "记录中");
}
inline QString NoFile() {
    return QCoreApplication::translate("frmLogger", "请先选择文件");
}
inline QString FileFailed(const QString& why) {
    return QCoreApplication::translate("frmLogger", "文件写入失败: ") + why;
}
inline QString Reason(EndReason reason) {
    switch (reason) {
    case EndReason::User:
        return QCoreApplication::translate("frmLogger", "已停止");
    case EndReason::PortClosed:
        return QCoreApplication::translate("frmLogger", "串口已关闭");
    case EndReason::DeviceGone:
        return QCoreApplication::translate("frmLogger", "设备已断开 (发送失败)");
    case EndReason::NotSent:
        return QCoreApplication::translate("frmLogger", "请求未发送");
    case EndReason::FileFailed:
        return QCoreApplication::translate("frmLogger", "文件写入失败");
    }
    return {};
}
// The status bar of the main window when logging ends on its own.
inline QString Ended(const QString& why) {
    return QCoreApplication::translate("frmLogger", "数据记录已停止: ") + why;
}
// ... and when it could not start.
inline QString NotStarted(const QString& why) {
    return QCoreApplication::translate("frmLogger", "数据记录未开始: ") + why;
}

} // namespace tk86::logger::text
