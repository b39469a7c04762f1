// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/logger/chartloader.h"

#include "app/logger/chartview.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <dlfcn.h>

namespace tk86::logger {

namespace {

QString& PathSet() {
    static QString path;
    return path;
}

} // namespace

QString ChartModulePath() {
    if (!PathSet().isEmpty()) return PathSet();
    // TK86_CHART_MODULE: the module's file relative to the program's folder, set by the build.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                           QStringLiteral(TK86_CHART_MODULE));
}

void SetChartModulePath(const QString& path) {
    PathSet() = path;
}

// The system's loader, not QLibrary: that one tries other names for a file that is missing and
// reports the last of them, where the reason should name the file looked for.
ChartView* LoadChart(QWidget* parent, QString& why) {
    const QByteArray file = QFile::encodeName(ChartModulePath());
    // Never unloaded: the chart's code must outlive every widget and connection it made.
    void* module = ::dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!module) {
        why = QString::fromLocal8Bit(::dlerror());
        return nullptr;
    }
    const auto create = reinterpret_cast<CreateChartFunction>(::dlsym(module, CreateChartName));
    if (!create) {
        why = QString::fromLocal8Bit(::dlerror());
        return nullptr;
    }
    return create(parent);
}

} // namespace tk86::logger
