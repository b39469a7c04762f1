// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the logger window offers around its chart: a menu bar (记录: 打开记录..., 导出图表...,
// 限值...; 图表: 跟随最新, the series on the right axis) and a row of controls (跟随最新, the axes,
// the station of a reopened record, the limits' state). It reopens records into the chart, exports
// the chart, keeps the axes and limits in the settings, and checks each logged row against the
// limits.
#include "app/logger/chartview.h"
#include "app/logger/csvlog.h"
#include "app/logger/limits.h"
#include "app/logger/recordfile.h"

#include <QObject>
#include <QString>
#include <array>
#include <functional>

class QAction;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QWidget;

namespace tk86::logger {

class ChartControls : public QObject {
    Q_OBJECT
public:
    // window holds the controls; file is its CSV file's field (the dialogs start beside that file).
    ChartControls(QWidget& window, ChartView& chart, QLineEdit& file);
    ~ChartControls() override;

    QMenuBar* MenuBar() const { return menuBar_; }
    QHBoxLayout* Row() const { return row_; }
    void Retranslate();
    // The chart could not be loaded: what acts on the chart alone is disabled; the limits still
    // mark the logged rows.
    void ChartUnavailable();

    // While logging, no record can be opened.
    void SetLogging(bool logging);
    // A reopened record is in the chart (until a run starts).
    bool ShowingRecord() const { return showing_; }
    // logStats' text while a record is shown.
    QString RecordStats() const;
    // Before a run: the chart is the run's again.
    void LeaveRecord();
    // The stations of the run starting: with several, the chart shows one at a time, or one series
    // of every station, as logStation chooses.
    void SetStations(const std::vector<int>& stations);
    // A logged row, for the chart.
    void AddRow(const LogRow& row);
    // Reads the record at path into the chart; false, and told why, when it is refused (and false
    // while logging).
    bool OpenRecord(const QString& path);

    const Limits& CurrentLimits() const { return limits_; }
    void SetLimits(const Limits& limits);
    // Shows which of a logged row's values are outside their limits.
    void MarkLimits(const LogRow& row);
    QString LimitState() const;

signals:
    // A value went outside its limits: for the main window's status bar, in the language in use.
    void StatusText(std::function<QString()> text);
    // The record shown (or none) changed what logStats shows.
    void StatsChanged();

private:
    void AskOpenRecord();
    void AskExport();
    void AskLimits();
    void ShowStation(int index);
    // The stations in logStation, then a choice of every station's CH1 ... 设备温度.
    void FillStations(const std::vector<int>& stations);
    // What logStation shows: a station (> 0), or every station's series -1 - value.
    int Shown() const;
    void Feed(const RecordRow& row);
    void FlushGroup();
    void NameSeries();
    void OnAxes(int index);
    void OnRightAxis(std::size_t series, bool right);
    QString StartFolder() const;
    void ShowLimitState();
    // "CH1 351.2 > 350, CH3 12 < 20", the same in either language; empty when all are inside.
    QString OutsideValues() const;

    QWidget& window_;
    ChartView& chart_;
    QLineEdit& file_;
    QMenuBar* menuBar_;
    QMenu* recordMenu_;
    QMenu* chartMenu_;
    QMenu* rightMenu_;
    QAction* openRecord_;
    QAction* exportChart_;
    QAction* limitsAction_;
    QAction* follow_;
    std::array<QAction*, ValueCount> right_{};
    QHBoxLayout* row_;
    QPushButton* followButton_;
    QLabel* axesLabel_;
    QComboBox* axes_;
    QLabel* stationLabel_;
    QComboBox* station_;
    QLabel* limitState_;

    bool drawn_ = true; // the chart is there
    bool logging_ = false;
    bool showing_ = false;
    bool live_ = false; // the run logs several stations: its rows are kept in record_
    Record record_;     // kept while shown only when it names several stations
    std::vector<int> stations_;
    // One series of every station: the values of one cycle's rows make one point, at its first time.
    std::array<std::optional<int>, ValueCount> group_{};
    qint64 groupMs_ = 0;
    int groupLast_ = -1;  // the last station's place in the point under way
    int recordRows_ = 0;  // rows read
    int stationRows_ = 0; // rows of the station shown
    Limits limits_{};
    std::array<Side, LimitChannels> side_{};
    std::array<std::optional<int>, LimitChannels> outside_{}; // the values outside now
};

} // namespace tk86::logger
