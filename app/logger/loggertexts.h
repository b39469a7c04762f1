#pragma once
// Every text of the data logger window, in one place.
#include "app/logger/logcycle.h"

#include <QString>

namespace tk86::logger::text {

inline QString WindowTitle() {
    return QStringLiteral("数据记录");
}
inline QString Interval() {
    return QStringLiteral("间隔(秒)");
}
inline QString Start() {
    return QStringLiteral("开始");
}
inline QString Stop() {
    return QStringLiteral("停止");
}
inline QString File() {
    return QStringLiteral("文件");
}
inline QString Browse() {
    return QStringLiteral("浏览...");
}
inline QString BrowseTitle() {
    return QStringLiteral("数据记录文件");
}
inline QString CsvFilter() {
    return QStringLiteral("CSV 文件 (*.csv);;所有文件 (*)");
}
inline QString InternalSeries() {
    return QStringLiteral("设备温度");
}
inline QString NoValue() {
    return QStringLiteral("—");
}
inline QString TimeAxis() {
    return QStringLiteral("时间");
}
inline QString TempAxis() {
    return QStringLiteral("温度(℃)");
}
// "周期: 12  缺失应答: 1  跳过: 0"
inline QString Stats(const LogStats& s) {
    return QStringLiteral("周期: %1  缺失应答: %2  跳过: %3").arg(s.cycles).arg(s.missed).arg(s.skipped);
}
inline QString Running() {
    return QStringLiteral("记录中");
}
inline QString NoFile() {
    return QStringLiteral("请先选择文件");
}
inline QString FileFailed(const QString& why) {
    return QStringLiteral("文件写入失败: ") + why;
}
inline QString Reason(EndReason reason) {
    switch (reason) {
    case EndReason::User:
        return QStringLiteral("已停止");
    case EndReason::PortClosed:
        return QStringLiteral("串口已关闭");
    case EndReason::DeviceGone:
        return QStringLiteral("设备已断开 (发送失败)");
    case EndReason::NotSent:
        return QStringLiteral("请求未发送");
    case EndReason::FileFailed:
        return QStringLiteral("文件写入失败");
    }
    return {};
}
// The status bar of the main window when logging ends on its own.
inline QString Ended(const QString& why) {
    return QStringLiteral("数据记录已停止: ") + why;
}

} // namespace tk86::logger::text
