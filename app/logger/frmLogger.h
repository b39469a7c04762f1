// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The data logger window (工具 → 数据记录...): an interval, a CSV file, start and stop, the counts of
// the run, and the live chart. Beside the main window, not modal; closing it stops logging. Its reads
// go through the main window's buttons (LogCycle), so the fields, the monitor and every reply rule
// work for them as for a click.
#include "app/logger/csvfile.h"
#include "app/logger/logcycle.h"

#include <QWidget>
#include <functional>
#include <vector>

class frmMain;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

namespace tk86 {
class ElidedLabel;
class Timer;
class WindowReads;
} // namespace tk86

namespace tk86::logger {
class ChartControls;
class ChartView;
} // namespace tk86::logger

class frmLogger : public QWidget {
    Q_OBJECT
public:
    explicit frmLogger(frmMain& window);
    ~frmLogger() override;

    tk86::logger::LogCycle& Cycle() { return *cycle_; }
    tk86::logger::ChartControls& Chart() { return *chart_; }
    const tk86::logger::CsvFile& File() const { return file_; }
    bool Logging() const;
    // Starts as the start button does; false (and told why) when it cannot.
    bool StartLogging();
    void StopLogging();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Sets every text of the window, in the language now chosen.
    void Retranslate();
    void Browse();
    void OnRow(const tk86::logger::LogRow& row);
    void OnEnded(tk86::logger::EndReason reason);
    void SyncFile();
    void ShowStats();
    void ShowState();
    void Refuse(std::function<QString()> why);
    // The stations typed, {0} for the window's own; empty (and told why) for a bad list.
    std::vector<int> StationsToLog();
    // The chart, loaded with its module, or what says it could not be (frmLogger_chart.cpp).
    void MakeChart();
    // The chart's menus and controls.
    void SetUpChart(QVBoxLayout& layout);

    frmMain& window_;
    tk86::WindowReads* target_ = nullptr;
    tk86::logger::LogCycle* cycle_ = nullptr;
    tk86::logger::CsvFile file_;
    QString filePath_; // the file logged into, as the user typed it
    QString fileError_;
    QString fileNotice_; // what was done to the file this run (a cut line dropped, a file made anew)
    QString fitNotice_;  // the stations' reads are expected not to fit the interval
    // Why the last run ended, or did not start, in the language in use.
    std::function<QString()> endText_;
    bool starting_ = false;
    // The rows reach the disk at least this often, not only the page cache.
    tk86::Timer* syncTimer_ = nullptr;

    QSpinBox* logInterval = nullptr;
    QPushButton* logStart = nullptr;
    QPushButton* logStop = nullptr;
    QLineEdit* logFile = nullptr;
    QLineEdit* logStations = nullptr;
    QLabel* stationsLabel_ = nullptr;
    QPushButton* logBrowse = nullptr;
    tk86::ElidedLabel* logStats = nullptr;
    tk86::logger::ChartView* logChart = nullptr;
    QString chartMissing_; // why the chart could not be loaded; empty when it was
    tk86::logger::ChartControls* chart_ = nullptr;
    QLabel* intervalLabel_ = nullptr;
    QLabel* fileLabel_ = nullptr;
};
