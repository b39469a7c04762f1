// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/logger/chartcontrols.h"

#include "app/logger/charttexts.h"
#include "app/logger/limitsdialog.h"
#include "app/logger/loggertexts.h"
#include "device/valuetext.h"
#include "platform/filedialog.h"
#include "platform/messagebox.h"
#include "platform/settings.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <algorithm>
#include <chrono>

namespace tk86::logger {

namespace {

const QString Section = QStringLiteral("Config");
const QString AxesKey = QStringLiteral("LogAxes");
const QString RightAxisKey = QStringLiteral("LogRightAxis");
// %1 takes the channel number counted from 1, so index 0 is stored under LogLimitLow1 and
// LogLimitHigh1.
const QString LowKey = QStringLiteral("LogLimitLow%1");
const QString HighKey = QStringLiteral("LogLimitHigh%1");

// The axes' choices, in the order of the control, with their settings values.
struct AxesChoice {
    AxisMode mode;
    const char* key;
};
// The order is also the combo box's item order: Retranslate names items 0, 1 and 2 to match, and
// OnRightAxis selects the second-axis choice as index 1.
constexpr std::array<AxesChoice, 3> AxesChoices = {
    {{AxisMode::Shared, "shared"}, {AxisMode::Second, "second"}, {AxisMode::Own, "own"}}};

// The series as the settings (and the CSV header) name them.
constexpr std::array<const char*, ValueCount> SeriesKeys = {"CH1", "CH2", "CH3", "CH4", "device_temp"};
// Indexed by series like SeriesKeys, so both arrays have to keep the same order.
constexpr std::array<const char*, ValueCount> RightActionNames = {"actionRightAxisCH1", "actionRightAxisCH2",
                                                                  "actionRightAxisCH3", "actionRightAxisCH4",
                                                                  "actionRightAxisInternal"};

QString App() {
    return tk86::ExecutableBaseName();
}

QString Get(const QString& key, const QString& fallback = QString()) {
    return tk86::GetSetting(App(), Section, key, fallback);
}

// A missing or blank setting means no limit; SetLimits writes an empty string to clear one.
std::optional<int> StoredTenths(const QString& key) {
    const QString stored = Get(key).trimmed();
    return stored.isEmpty() ? std::nullopt : ParseTenths(stored.toStdString());
}

QString Tenths(int tenths) {
    return QString::fromStdString(TenthsText(tenths));
}

// Returns the object it was given, so that a widget or action can be created, named and stored in
// one expression.
template <typename T> T* Named(T* object, const char* name) {
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

} // namespace

// The controls are created without texts, then set from the settings, and connected only after
// that: restoring the ticks therefore doesn't run OnRightAxis and write the settings back.
// Retranslate comes last because it needs every control to exist.
ChartControls::ChartControls(QWidget& window, ChartView& chart, QLineEdit& file)
    : QObject(&window), window_(window), chart_(chart), file_(file) {
    menuBar_ = Named(new QMenuBar(&window), "logMenuBar");
    recordMenu_ = Named(menuBar_->addMenu(QString()), "menuRecord");
    openRecord_ = Named(recordMenu_->addAction(QString()), "actionOpenRecord");
    exportChart_ = Named(recordMenu_->addAction(QString()), "actionExportChart");
    recordMenu_->addSeparator();
    limitsAction_ = Named(recordMenu_->addAction(QString()), "actionLimits");
    chartMenu_ = Named(menuBar_->addMenu(QString()), "menuChart");
    follow_ = Named(chartMenu_->addAction(QString()), "actionFollow");
    follow_->setShortcut(Qt::Key_Home);
    rightMenu_ = Named(chartMenu_->addMenu(QString()), "menuRightAxis");
    for (std::size_t s = 0; s < ValueCount; ++s) {
        right_[s] = Named(rightMenu_->addAction(QString()), RightActionNames[s]);
        right_[s]->setCheckable(true);
    }

    // Created without a parent: it is handed out through Row(), and the layout it is added to
    // takes ownership.
    row_ = new QHBoxLayout;
    followButton_ = Named(new QPushButton(&window), "logFollow");
    axesLabel_ = new QLabel(&window);
    axes_ = Named(new QComboBox(&window), "logAxes");
    // Empty items hold the places; Retranslate sets their texts by index.
    for (std::size_t i = 0; i < AxesChoices.size(); ++i)
        axes_->addItem(QString());
    stationLabel_ = new QLabel(&window);
    station_ = Named(new QComboBox(&window), "logStation");
    // Hidden until FillStations receives more than one station.
    stationLabel_->setVisible(false);
    station_->setVisible(false);
    limitState_ = Named(new QLabel(&window), "logLimitState");
    QPalette alarm = limitState_->palette();
    alarm.setColor(QPalette::WindowText, QColor(0xc0, 0x00, 0x00));
    limitState_->setPalette(alarm);
    row_->addWidget(followButton_);
    row_->addSpacing(12);
    row_->addWidget(axesLabel_);
    row_->addWidget(axes_);
    row_->addSpacing(12);
    row_->addWidget(stationLabel_);
    row_->addWidget(station_);
    row_->addSpacing(12);
    row_->addWidget(limitState_, 1);

    // What the settings hold: the axes, the series on the right axis, the limits.
    const QString axesStored = Get(AxesKey, QString::fromLatin1(AxesChoices[0].key));
    // A stored name that matches no choice leaves index 0, the shared axis.
    int axesIndex = 0;
    for (std::size_t i = 0; i < AxesChoices.size(); ++i)
        if (axesStored == QLatin1String(AxesChoices[i].key)) axesIndex = static_cast<int>(i);
    // Without a stored list, only the last series, device_temp, goes on the right axis. The split
    // list is compared by whole names.
    const QStringList rightStored = Get(RightAxisKey, QString::fromLatin1(SeriesKeys[ValueCount - 1]))
                                        .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (std::size_t s = 0; s < ValueCount; ++s) {
        const bool right = rightStored.contains(QLatin1String(SeriesKeys[s]));
        right_[s]->setChecked(right);
        chart_.SetOnSecondAxis(s, right);
    }
    axes_->setCurrentIndex(axesIndex);
    chart_.SetAxisMode(AxesChoices[static_cast<std::size_t>(axesIndex)].mode);
    Limits stored;
    for (std::size_t c = 0; c < LimitChannels; ++c) {
        stored[c].low = StoredTenths(LowKey.arg(c + 1));
        stored[c].high = StoredTenths(HighKey.arg(c + 1));
        // A pair that no longer makes a band (edited by hand) sets no limit.
        if (stored[c].low && stored[c].high && *stored[c].low >= *stored[c].high) stored[c] = {};
    }
    limits_ = stored;
    chart_.SetLimits(limits_);

    connect(openRecord_, &QAction::triggered, this, &ChartControls::AskOpenRecord);
    connect(exportChart_, &QAction::triggered, this, &ChartControls::AskExport);
    connect(limitsAction_, &QAction::triggered, this, &ChartControls::AskLimits);
    connect(follow_, &QAction::triggered, this, [this] { chart_.Follow(); });
    connect(followButton_, &QPushButton::clicked, this, [this] { chart_.Follow(); });
    // The menu action and the button do the same thing, so they are enabled and disabled together:
    // available only while the chart isn't following the newest values.
    chart_.OnFollowingChanged(followButton_, [this](bool following) {
        followButton_->setEnabled(!following);
        follow_->setEnabled(!following);
    });
    // The callback reports changes, so the state at the start has to be read here once.
    followButton_->setEnabled(!chart_.Following());
    follow_->setEnabled(!chart_.Following());
    // QComboBox emits activated only for the user's own choice. Calls to setCurrentIndex in this
    // class therefore don't run OnAxes or ShowStation by themselves.
    connect(axes_, &QComboBox::activated, this, &ChartControls::OnAxes);
    for (std::size_t s = 0; s < ValueCount; ++s)
        connect(right_[s], &QAction::toggled, this, [this, s](bool on) { OnRightAxis(s, on); });
    connect(station_, &QComboBox::activated, this, &ChartControls::ShowStation);
    Retranslate();
}

ChartControls::~ChartControls() = default;

// Clearing drawn_ matters beyond this call: without it, SetLogging(false) at the end of a run
// would enable opening records again. The limits action stays enabled.
void ChartControls::ChartUnavailable() {
    drawn_ = false;
    openRecord_->setEnabled(false);
    exportChart_->setEnabled(false);
    follow_->setEnabled(false);
    followButton_->setEnabled(false);
    rightMenu_->setEnabled(false);
    axes_->setEnabled(false);
}

void ChartControls::Retranslate() {
    recordMenu_->setTitle(text::RecordMenu());
    chartMenu_->setTitle(text::ChartMenu());
    openRecord_->setText(text::OpenRecord());
    exportChart_->setText(text::ExportChart());
    limitsAction_->setText(text::LimitsAction());
    follow_->setText(text::Follow());
    rightMenu_->setTitle(text::RightAxisMenu());
    for (std::size_t s = 0; s < ValueCount; ++s)
        right_[s]->setText(s < 4 ? QStringLiteral("CH%1").arg(s + 1) : text::InternalSeries());
    followButton_->setText(text::Follow());
    axesLabel_->setText(text::Axes());
    axes_->setItemText(0, text::SharedAxis());
    axes_->setItemText(1, text::SecondAxis());
    axes_->setItemText(2, text::OwnAxes());
    stationLabel_->setText(text::Station());
    // Stations are shown as plain numbers and need no translation; only the entries with negative
    // data do. They hold -1 - series: -1 gives CH1, -4 gives CH4, and the last series is named as
    // the internal one.
    for (int i = 0; i < station_->count(); ++i)
        if (const int data = station_->itemData(i).toInt(); data < 0)
            station_->setItemText(i, text::AllStations(data == -1 - static_cast<int>(ValueCount - 1)
                                                           ? text::InternalSeries()
                                                           : QStringLiteral("CH%1").arg(-data)));
    // The names of the stations' series come from the translated texts as well, so they are set
    // again when they are in use.
    if (Shown() < 0) NameSeries();
    ShowLimitState();
}

// The marks are cleared only on the change from not logging to logging; a repeated call with true
// leaves them. Opening a record needs both a loaded chart and no run.
void ChartControls::SetLogging(bool logging) {
    // A new run tells each value outside its limits afresh.
    if (logging && !logging_) {
        side_.fill(Side::Inside);
        outside_.fill(std::nullopt);
        ShowLimitState();
    }
    logging_ = logging;
    openRecord_->setEnabled(drawn_ && !logging);
}

// An empty file field gives the home folder; otherwise the folder of the named file, made
// absolute.
QString ChartControls::StartFolder() const {
    const QString path = file_.text().trimmed();
    return path.isEmpty() ? QDir::homePath() : QFileInfo(path).absolutePath();
}

void ChartControls::OnAxes(int index) {
    if (index < 0 || index >= static_cast<int>(AxesChoices.size())) return;
    const AxesChoice& choice = AxesChoices[static_cast<std::size_t>(index)];
    chart_.SetAxisMode(choice.mode);
    tk86::SaveSetting(App(), Section, AxesKey, QString::fromLatin1(choice.key));
}

// A series put on the right axis shows there at once: the axes become the second-axis choice.
void ChartControls::OnRightAxis(std::size_t series, bool right) {
    chart_.SetOnSecondAxis(series, right);
    QStringList keys;
    for (std::size_t s = 0; s < ValueCount; ++s)
        if (right_[s]->isChecked()) keys << QString::fromLatin1(SeriesKeys[s]);
    // Spaces between the names: the settings file would read commas as a list of values.
    tk86::SaveSetting(App(), Section, RightAxisKey, keys.join(QLatin1Char(' ')));
    // setCurrentIndex doesn't emit activated, so OnAxes is called directly to switch the chart and
    // save the choice. Taking a series off the right axis leaves the mode as it is.
    if (right && chart_.Mode() != AxisMode::Second) {
        axes_->setCurrentIndex(1);
        OnAxes(1);
    }
}

void ChartControls::AskOpenRecord() {
    const QString path =
        tk86::AskOpenFileName(&window_, text::OpenRecordTitle(), StartFolder(), text::CsvFilter());
    if (!path.isEmpty()) OpenRecord(path);
}

// Reads the whole file before touching any state, so a refused record leaves the chart and the
// station list as they were. A record that was only partly usable is still shown, and a message
// afterwards says what was left out.
bool ChartControls::OpenRecord(const QString& path) {
    if (logging_) return false;
    Record record = ReadRecord(path);
    QString refusal;
    switch (record.refused) {
    case Refusal::None:
        break;
    case Refusal::Unreadable:
        refusal = text::RecordUnreadable(record.error);
        break;
    case Refusal::NotAFile:
        refusal = text::RecordNotAFile();
        break;
    case Refusal::NotARecord:
        refusal = text::RecordNotARecord();
        break;
    }
    if (!refusal.isEmpty()) {
        tk86::ShowMessage(refusal, tk86::MsgIcon::Information, text::OpenRecordTitle(), &window_);
        return false;
    }
    // Counted here because the record may be moved into record_ below. It covers the rows of all
    // stations.
    recordRows_ = static_cast<int>(record.rows.size());
    QStringList cut;
    if (record.cutLine) cut << text::RecordCutLine();
    if (record.badRows > 0) cut << text::RecordBadRows(record.badRows);
    if (record.tooLong) cut << text::RecordTooLong(recordRows_);
    const std::vector<int> stations = RecordStations(record);
    // showing_ has to be set before ShowStation, which returns at once when neither a record nor a
    // live run is there. live_ has to be false by then, so that the last point of a group is
    // drawn.
    showing_ = true;
    outside_.fill(std::nullopt);
    ShowLimitState();
    live_ = false;
    FillStations(stations);
    // With several stations the rows are kept, as each choice in the station box draws the chart
    // anew from them. With one station or none they are drawn once and released. ShowStation emits
    // StatsChanged itself; the other branch has to do so here.
    if (stations.size() > 1) {
        record_ = std::move(record);
        ShowStation(0);
    } else {
        chart_.Clear();
        for (const RecordRow& row : record.rows)
            chart_.Append(row.ms, row.tenths);
        chart_.Follow();
        stationRows_ = recordRows_;
        record_ = {};
        emit StatsChanged();
    }
    if (!cut.isEmpty())
        tk86::ShowMessage(text::RecordRead(recordRows_) + QLatin1Char('\n') + cut.join(QLatin1Char('\n')),
                          tk86::MsgIcon::Information, text::OpenRecordTitle(), &window_);
    return true;
}

// Each item's data says what it shows: a station's number, or -1 - series for one series of every
// station. Stations 1, 2 and 7 give the data 1, 2, 7, then -1 for CH1, -2 for CH2 and so on. With
// fewer than two stations the box stays empty and hidden, and Shown() returns 0.
void ChartControls::FillStations(const std::vector<int>& stations) {
    station_->clear();
    stations_ = stations;
    const bool several = stations.size() > 1;
    stationLabel_->setVisible(several);
    station_->setVisible(several);
    if (several) {
        for (const int s : stations)
            station_->addItem(QString::number(s), s);
        for (std::size_t series = 0; series < ValueCount; ++series)
            station_->addItem(QString(), -1 - static_cast<int>(series));
        // Fills in the texts of the items just added empty.
        Retranslate();
    }
    NameSeries();
}

// 0 means there is no choice to make, and Feed then draws every row.
int ChartControls::Shown() const {
    return station_->count() > 0 ? station_->currentData().toInt() : 0;
}

// The series' names: a station's are the usual ones; every station's one series is named by station
// (the first ValueCount stations of the list: the chart has a series each).
void ChartControls::NameSeries() {
    std::vector<QString> names;
    if (Shown() < 0) {
        for (std::size_t i = 0; i < ValueCount; ++i)
            names.push_back(i < stations_.size() ? text::StationSeries(stations_[i]) : QString());
    }
    chart_.SetSeriesNames(std::move(names));
}

// Draws one row according to the choice in the station box. For a station, rows of the others are
// skipped. For one series of every station, values collect in group_, one slot per station, until
// the cycle is complete. With stations 1, 2, 3 and CH2 chosen, their rows fill slots 0, 1 and 2,
// and slot 2 draws the point. If station 3 is missing, the next row of station 1 has slot 0, not
// above the last slot 1, so the unfinished point is drawn first and slot 2 stays empty.
void ChartControls::Feed(const RecordRow& row) {
    const int shown = Shown();
    if (shown >= 0) {
        if (shown > 0 && row.station != shown) return;
        chart_.Append(row.ms, row.tenths);
        ++stationRows_;
        return;
    }
    const std::size_t count = std::min(stations_.size(), ValueCount);
    // Only the first ValueCount stations have a series to go to; rows of later ones are dropped. A
    // row without a station is looked up as 0.
    const auto at = std::find(stations_.begin(), stations_.begin() + static_cast<std::ptrdiff_t>(count),
                              row.station.value_or(0));
    if (at == stations_.begin() + static_cast<std::ptrdiff_t>(count)) return;
    const int slot = static_cast<int>(at - stations_.begin());
    if (slot <= groupLast_) FlushGroup(); // a new cycle
    if (groupLast_ < 0) groupMs_ = row.ms;
    // Turns the item's data back into a series index: -1 gives 0, -4 gives 3.
    group_[static_cast<std::size_t>(slot)] = row.tenths[static_cast<std::size_t>(-1 - shown)];
    groupLast_ = slot;
    ++stationRows_;
    if (slot + 1 == static_cast<int>(count)) FlushGroup();
}

// Draws the point under way, if it holds a value, and always leaves the group empty for the next
// cycle.
void ChartControls::FlushGroup() {
    if (groupLast_ >= 0) chart_.Append(groupMs_, group_);
    group_.fill(std::nullopt);
    groupLast_ = -1;
}

// Redraws the chart from the rows in record_, whether they were read from a file or kept during a
// live run.
void ChartControls::ShowStation(int index) {
    if (!(showing_ || live_) || index < 0 || index >= station_->count()) return;
    station_->setCurrentIndex(index);
    NameSeries();
    chart_.Clear();
    stationRows_ = 0;
    // A half-filled point belongs to the previous choice and must not mix with the new one.
    group_.fill(std::nullopt);
    groupLast_ = -1;
    for (const RecordRow& row : record_.rows)
        Feed(row);
    // In a live run the last cycle may still be waiting for other stations, and drawing it now
    // would split it into two points. A reopened record has no more rows to come.
    if (!live_) FlushGroup();
    chart_.Follow();
    emit StatsChanged();
}

// Drops the rows kept so far, so it has to run before the first AddRow of a run. A single station
// counts as none: its rows need no choice.
void ChartControls::SetStations(const std::vector<int>& stations) {
    record_ = {};
    live_ = stations.size() > 1;
    FillStations(live_ ? stations : std::vector<int>{});
    group_.fill(std::nullopt);
    groupLast_ = -1;
}

void ChartControls::AddRow(const LogRow& row) {
    const qint64 ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(row.time.time_since_epoch()).count();
    // Without several stations a row goes straight to the chart and isn't kept.
    if (!live_) {
        chart_.Append(ms, row.tenths);
        return;
    }
    RecordRow kept{ms, row.station, row.tenths};
    // Kept for the whole run, so that a station chosen midway is drawn from the run's first row.
    record_.rows.push_back(kept);
    Feed(kept);
}

// The first part counts the whole record. The count for one station is added only when a single
// station is chosen, not for a series of every station.
QString ChartControls::RecordStats() const {
    QString s = text::RecordStats(recordRows_);
    if (Shown() > 0)
        s += QStringLiteral("  ") + text::StationRows(station_->currentData().toInt(), stationRows_);
    return s;
}

// Does nothing unless a record is shown. It empties the station list and record_, so it has to
// come before SetStations, whose list it would otherwise discard.
void ChartControls::LeaveRecord() {
    if (!showing_) return;
    showing_ = false;
    record_ = {};
    FillStations({});
    chart_.Clear();
    emit StatsChanged();
}

void ChartControls::AskExport() {
    QString path = tk86::AskSaveFileName(&window_, text::ExportTitle(),
                                         QDir(StartFolder()).filePath(QStringLiteral("tk86-chart.png")),
                                         text::ExportFilter());
    if (path.isEmpty()) return;
    const QString suffix = QFileInfo(path).suffix().toLower();
    // A name without a suffix becomes a PNG. Any text after the last dot counts as a suffix, so
    // "run.v2" is refused, while "run.PDF" passes because of the lower-casing.
    if (suffix.isEmpty()) {
        path += QStringLiteral(".png");
    } else if (suffix != QLatin1String("png") && suffix != QLatin1String("pdf")) {
        tk86::ShowMessage(text::ExportSuffix(), tk86::MsgIcon::Information, text::ExportTitle(), &window_);
        return;
    }
    if (!chart_.Export(path))
        tk86::ShowMessage(text::ExportFailed(QDir::toNativeSeparators(path)), tk86::MsgIcon::Information,
                          text::ExportTitle(), &window_);
}

// open() returns at once, so the result arrives through accepted. The dialog deletes itself when
// closed, and cancelling changes nothing.
void ChartControls::AskLimits() {
    auto* dialog = new LimitsDialog(limits_, &window_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] { SetLimits(dialog->Result()); });
    dialog->open();
}

// Applies the limits to the chart and saves them. The marks aren't checked again here; the next
// call of MarkLimits does that.
void ChartControls::SetLimits(const Limits& limits) {
    limits_ = limits;
    chart_.SetLimits(limits_);
    for (std::size_t c = 0; c < LimitChannels; ++c) {
        tk86::SaveSetting(App(), Section, LowKey.arg(c + 1),
                          limits_[c].low ? Tenths(*limits_[c].low) : QString());
        tk86::SaveSetting(App(), Section, HighKey.arg(c + 1),
                          limits_[c].high ? Tenths(*limits_[c].high) : QString());
    }
}

// Updates the marks for each channel and reports only a change. With a high limit of 3500 tenths,
// the values 3512 and 3520 in turn give one report; after a value back inside, 3512 is reported
// again. A jump from above the band to below it also counts as new.
void ChartControls::MarkLimits(const LogRow& row) {
    bool newly = false;
    for (std::size_t c = 0; c < LimitChannels; ++c) {
        const Side side = Check(limits_[c], row.tenths[c]);
        newly = newly || (side != Side::Inside && side != side_[c]);
        side_[c] = side;
        outside_[c] = side == Side::Inside ? std::nullopt : row.tenths[c];
    }
    ShowLimitState();
    // The values are captured as they are now, but the sentence around them is made when the
    // receiver calls the function, so it follows the language in use then.
    if (newly) emit StatusText([which = OutsideValues()] { return text::OutsideLimits(which); });
}

// Its name is what it is ("超限状态"); a screen reader finds what it says in its description.
void ChartControls::ShowLimitState() {
    const QString state = LimitState();
    limitState_->setText(state);
    limitState_->setAccessibleDescription(state);
}

QString ChartControls::LimitState() const {
    const QString which = OutsideValues();
    return which.isEmpty() ? QString() : text::OutsideLimits(which);
}

QString ChartControls::OutsideValues() const {
    QStringList which;
    for (std::size_t c = 0; c < LimitChannels; ++c) {
        if (!outside_[c]) continue;
        // side_ tells which limit was crossed and outside_ holds the value: 3512 against a high
        // limit of 3500 reads "CH1 351.2 > 350".
        const bool low = side_[c] == Side::Low;
        const int limit = low ? limits_[c].low.value_or(0) : limits_[c].high.value_or(0);
        which << QStringLiteral("CH%1 %2 %3 %4")
                     .arg(c + 1)
                     .arg(Tenths(*outside_[c]), low ? QStringLiteral("<") : QStringLiteral(">"),
                          Tenths(limit));
    }
    return which.join(QStringLiteral(", "));
}

} // namespace tk86::logger
