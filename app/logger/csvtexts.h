// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the logger says about its CSV file: why it cannot log into it, and what it did to it (a cut
// last line dropped, a file made anew at the path). Context "frmLogger", as the window's other texts.
#include "app/logger/csvfile.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <cstring>

namespace tk86::logger::text {

// Why the file at `path` cannot take rows: "/home/u/data.csv: 是命名管道, 不是普通文件".
inline QString FileProblem(const CsvResult& r, const QString& path) {
    QString why;
    switch (r.fault) {
    case CsvFault::None:
        return {};
    case CsvFault::System:
        why = QString::fromLocal8Bit(std::strerror(r.error));
        break;
    case CsvFault::Folder:
        why = QCoreApplication::translate("frmLogger", "是文件夹");
        break;
    case CsvFault::Fifo:
        why = QCoreApplication::translate("frmLogger", "是命名管道, 不是普通文件");
        break;
    case CsvFault::Device:
        why = QCoreApplication::translate("frmLogger", "是设备, 不是普通文件");
        break;
    case CsvFault::Socket:
        why = QCoreApplication::translate("frmLogger", "是套接字, 不是普通文件");
        break;
    case CsvFault::OtherHeader:
        why = QCoreApplication::translate("frmLogger", "表头与本次记录的列不同 (有无 station 列), 不续写");
        break;
    case CsvFault::Locked: {
        why = QCoreApplication::translate("frmLogger", "另一个程序正在记录到此文件");
        const QString name = QString::fromLocal8Bit(LockHolderName(r.holder).c_str());
        if (r.holder > 0)
            why += QStringLiteral(" (%1pid %2)")
                       .arg(name.isEmpty() ? QString() : name + QStringLiteral(", "))
                       .arg(r.holder);
        break;
    }
    }
    if (r.reopened)
        why = QCoreApplication::translate("frmLogger", "文件已被删除、改名或替换, 无法在原路径继续: ") + why;
    return path + QStringLiteral(": ") + why;
}

// What was done to the file, said once under the chart's controls; empty when nothing was.
inline QString FileNotice(const CsvResult& r, const QString& path) {
    QStringList said;
    if (r.reopened)
        said << QCoreApplication::translate("frmLogger", "文件已被删除、改名或替换, 记录继续写入 %1")
                    .arg(path);
    if (r.dropped > 0)
        said << QCoreApplication::translate("frmLogger", "已删除文件末尾不完整的一行 (%1 字节)")
                    .arg(r.dropped);
    return said.join(QStringLiteral("; "));
}

} // namespace tk86::logger::text
