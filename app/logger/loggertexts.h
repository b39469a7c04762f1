// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every text of the data logger window, in one place, through Qt's translation system (context
// "frmLogger"; the Chinese texts are the catalogue's source texts).
#include "app/logger/logcycle.h"
#include "device/stationlist.h"

#include <QCoreApplication>
#include <QString>

namespace tk86::logger::text {

using tk86::StationList;
using tk86::StationListFault;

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

inline QString Stations() {
    return QCoreApplication::translate("frmLogger", "站");
}
// The stations field when empty: the window's station address is logged.
inline QString StationsDefault() {
    return QCoreApplication::translate("frmLogger", "站地址");
}
// Why a list of stations is refused: "站列表 '1-5,3' 有误: 站 3 重复".
inline QString BadStations(const StationList& list, const QString& typed) {
    const QString item = QString::fromStdString(list.item);
    QString why;
    switch (list.fault) {
    case StationListFault::None:
        return {};
    case StationListFault::Empty:
        why = QCoreApplication::translate("frmLogger", "没有站");
        break;
    case StationListFault::EmptyItem:
        why = QCoreApplication::translate("frmLogger", "逗号之间为空");
        break;
    case StationListFault::NotStation:
        why = QCoreApplication::translate("frmLogger", "'%1' 不是站 (1 到 255) 也不是范围 (5-8)").arg(item);
        break;
    case StationListFault::Broadcast:
        why = QCoreApplication::translate("frmLogger", "'%1': 0 是广播地址, 不是站").arg(item);
        break;
    case StationListFault::Beyond:
        why = QCoreApplication::translate("frmLogger", "'%1' 超出站 1 到 255").arg(item);
        break;
    case StationListFault::Downward:
        why = QCoreApplication::translate("frmLogger", "范围 '%1' 是降序的 (请从小到大写)").arg(item);
        break;
    case StationListFault::Twice:
        why = QCoreApplication::translate("frmLogger", "站 %1 重复").arg(list.station);
        break;
    case StationListFault::TooMany:
        why = QCoreApplication::translate("frmLogger", "超过 %1 个站").arg(list.limit);
        break;
    }
    return QCoreApplication::translate("frmLogger", "站列表 '%1' 有误: %2").arg(typed, why);
}
// Said when logging starts: the stations' reads are expected to take longer than the interval.
inline QString WontFit(std::size_t stations, double seconds) {
    return QCoreApplication::translate("frmLogger", "%1 个站的读取约需 %2 秒, 长于间隔: 周期将被跳过")
        .arg(stations)
        .arg(seconds);
}
// A log of this tool with the other header: asked whether to log into a new file beside it.
inline QString OtherHeaderAsk(const QString& path, const QString& other) {
    return QCoreApplication::translate("frmLogger",
                                       "%1 的表头与本次记录的列不同 (有无 station 列), 不能续写。\n"
                                       "改为记录到 %2?")
        .arg(path, other);
}

} // namespace tk86::logger::text
