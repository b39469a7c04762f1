// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/logger/frmLogger.h"

#include "app/logger/chartcontrols.h"
#include "app/logger/chartview.h"
#include "app/logger/csvtexts.h"
#include "app/logger/loggerplace.h"
#include "app/logger/loggertexts.h"
#include "app/look/accessiblenames.h"
#include "app/window/elidedlabel.h"
#include "app/window/frmMain.h"
#include "app/window/windowreads.h"
#include "device/replies.h"
#include "device/stationlist.h"
#include "platform/clock.h"
#include "platform/filedialog.h"
#include "platform/messagebox.h"
#include "platform/settings.h"
#include "platform/timer.h"

#include <QCloseEvent>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <chrono>

namespace text = tk86::logger::text;

namespace {

// Runs the logger window: it opens the CSV file, starts the read cycle, and passes each finished
// row first to the file and then to the chart. WindowReads reports outcomes to the LogCycle, whose
// signals come back here as OnRow, ShowStats and OnEnded. A run ends through the cycle's Ended
// signal, whether the user, the port or a file error stopped it, so the file is closed and the
// controls are released in one place. Reasons are kept as functions rather than strings, so that
// they can be worded again after a change of language.
const QString Section = QStringLiteral("Config");
const QString IntervalKey = QStringLiteral("LogInterval");
const QString FileKey = QStringLiteral("LogFile");
const QString StationsKey = QStringLiteral("LogStations");
constexpr int DefaultInterval = 2;
constexpr int SyncMs = 10000;

QString App() {
    return tk86::ExecutableBaseName();
}

// Beside `path`, the first free name of "log-2.csv", "log-3.csv", ...
QString FreeNameBeside(const QString& path) {
    // Only the last suffix is split off, so "data.tar.gz" becomes "data.tar-2.gz"; a name without
    // a suffix, "log", becomes "log-2".
    const QFileInfo info(path);
    const QString suffix = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    for (int n = 2;; ++n) {
        const QString name = info.dir().filePath(QStringLiteral("%1-%2%3").arg(base).arg(n).arg(suffix));
        if (!QFileInfo::exists(name)) return name;
    }
}

template <typename T> T* Named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

frmLogger::frmLogger(frmMain& window)
    : QWidget(&window, Qt::Window), window_(window), target_(new tk86::WindowReads(window, this)) {
    setObjectName(QStringLiteral("frmLogger"));
    tk86::InstallWindowAccessibility(staticMetaObject.className());
    cycle_ = new tk86::logger::LogCycle(*target_, this);
    syncTimer_ = tk86::CreateTimer(this);
    syncTimer_->setObjectName(QStringLiteral("logSyncTimer"));
    syncTimer_->SetInterval(SyncMs);

    logInterval = Named(new QSpinBox(this), "logInterval");
    logInterval->setRange(1, 3600);
    bool ok = false;
    const int stored = tk86::GetSetting(App(), Section, IntervalKey, QString()).toInt(&ok);
    // A missing or unreadable setting leaves ok false, and a number outside 1 to 3600 is not
    // clamped: both give the default. The value is set before valueChanged is connected, so
    // loading it does not write it back.
    logInterval->setValue(ok && stored >= 1 && stored <= 3600 ? stored : DefaultInterval);
    logStart = Named(new QPushButton(this), "logStart");
    logStop = Named(new QPushButton(this), "logStop");
    logFile = Named(new QLineEdit(this), "logFile");
    logFile->setText(
        tk86::GetSetting(App(), Section, FileKey, QDir::home().filePath(QStringLiteral("tk86-data.csv"))));
    logBrowse = Named(new QPushButton(this), "logBrowse");
    // Empty: the window's station address, as typed when each read goes out.
    logStations = Named(new QLineEdit(this), "logStations");
    logStations->setText(tk86::GetSetting(App(), Section, StationsKey, QString()));
    // Its text may grow long (a file error): the window keeps its width and the text is shortened.
    logStats = Named(new tk86::ElidedLabel(this), "logStats");
    MakeChart();

    auto* run = new QHBoxLayout;
    intervalLabel_ = new QLabel(this);
    run->addWidget(intervalLabel_);
    run->addWidget(logInterval);
    stationsLabel_ = new QLabel(this);
    run->addWidget(stationsLabel_);
    run->addWidget(logStations);
    run->addWidget(logStart);
    run->addWidget(logStop);
    run->addSpacing(12);
    run->addWidget(logStats, 1);
    auto* file = new QHBoxLayout;
    fileLabel_ = new QLabel(this);
    file->addWidget(fileLabel_);
    file->addWidget(logFile, 1);
    file->addWidget(logBrowse);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(run);
    layout->addLayout(file);
    layout->addWidget(logChart->Widget(), 1);
    // Comes after the chart widget is in the layout, because the controls' row is inserted at that
    // widget's index. It also creates chart_, which Retranslate, ShowStats and ShowState below use
    // without a check.
    SetUpChart(*layout);
    resize(900, 560);
    Retranslate();

    connect(logStart, &QPushButton::clicked, this, [this] { StartLogging(); });
    connect(logStop, &QPushButton::clicked, this, &frmLogger::StopLogging);
    connect(logBrowse, &QPushButton::clicked, this, &frmLogger::Browse);
    connect(logInterval, &QSpinBox::valueChanged, this,
            [](int v) { tk86::SaveSetting(App(), Section, IntervalKey, QString::number(v)); });
    connect(target_, &tk86::WindowReads::Outcome, cycle_, &tk86::logger::LogCycle::OnOutcome);
    connect(target_, &tk86::WindowReads::PortClosed, cycle_, &tk86::logger::LogCycle::OnPortClosed);
    connect(cycle_, &tk86::logger::LogCycle::RowReady, this, &frmLogger::OnRow);
    connect(cycle_, &tk86::logger::LogCycle::StatsChanged, this, &frmLogger::ShowStats);
    connect(cycle_, &tk86::logger::LogCycle::Ended, this, &frmLogger::OnEnded);
    connect(syncTimer_, &tk86::Timer::Tick, this, &frmLogger::SyncFile);
    ShowStats();
    ShowState();
}

// The main window unloads the logger first, so the cycle may still release its hold on the buttons.
frmLogger::~frmLogger() {
    // A closed window has already stored its place in closeEvent and is hidden by now; this covers
    // one that is destroyed while still open.
    if (isVisible()) tk86::logger::RememberPlace(this);
    // With the signals cut, Stop no longer reaches OnEnded, so no status text or message box comes
    // from a window that is being destroyed.
    disconnect(cycle_, nullptr, this, nullptr);
    cycle_->Stop();
}

bool frmLogger::Logging() const {
    return cycle_->Running();
}

// Logging did not start: the window says why, the main window's status bar that it did not start.
void frmLogger::Refuse(std::function<QString()> why) {
    // Set before ShowStats, which adds this text to the counts.
    endText_ = why;
    ShowStats();
    window_.ShowStatusText([why] { return text::NotStarted(why()); });
    tk86::ShowMessage(why(), tk86::MsgIcon::Information, text::WindowTitle(), this);
}

std::vector<int> frmLogger::StationsToLog() {
    const QString typed = logStations->text().trimmed();
    // A single 0 stands for the window's own address, so an empty field still gives a list of one.
    // An empty list is left to mean that the input was refused.
    if (typed.isEmpty()) return {0};
    const tk86::StationList list = tk86::ParseStationList(typed.toStdString());
    if (list.ok()) return list.stations;
    Refuse([list, typed] { return text::BadStations(list, typed); });
    return {};
}

// The steps go from checks that change nothing to opening the file, and the run's old state is
// cleared only once the file is open. The settings are saved before the opening, so what was typed
// is kept even if that fails. A call during a run changes nothing and returns true.
bool frmLogger::StartLogging() {
    if (Logging()) return true;
    QString path = logFile->text().trimmed();
    if (path.isEmpty()) {
        Refuse(text::NoFile);
        return false;
    }
    const std::vector<int> stations = StationsToLog();
    if (stations.empty()) return false;
    tk86::SaveSetting(App(), Section, StationsKey, logStations->text().trimmed());
    tk86::SaveSetting(App(), Section, FileKey, path);
    tk86::SaveSetting(App(), Section, IntervalKey, QString::number(logInterval->value()));
    // One station is logged as before, without the station column, so its old files go on.
    const bool stationColumn = stations.size() > 1;
    // The limits set at this moment decide whether a new file is asked to have the limits column.
    auto opened = file_.Open(QDir::toNativeSeparators(path).toLocal8Bit().toStdString(),
                             AnySet(chart_->CurrentLimits()), stationColumn);
    // If the user declines the other name, opened keeps its OtherHeader fault and is refused below
    // like any failed opening. The other name is tried once; whatever goes wrong with it ends
    // there too.
    if (opened.fault == tk86::logger::CsvFault::OtherHeader) {
        const QString other = FreeNameBeside(path);
        if (tk86::AskQuestion(text::OtherHeaderAsk(path, other), text::WindowTitle(), this)) {
            path = other;
            logFile->setText(path);
            tk86::SaveSetting(App(), Section, FileKey, path);
            opened = file_.Open(QDir::toNativeSeparators(path).toLocal8Bit().toStdString(),
                                AnySet(chart_->CurrentLimits()), stationColumn);
        }
    }
    if (!opened.ok()) {
        fileNotice_.clear();
        // FileProblem is called now and its text captured, so the path and error stay those of
        // this attempt while FileFailed is worded anew on each call.
        Refuse([why = text::FileProblem(opened, path)] { return text::FileFailed(why); });
        return false;
    }
    filePath_ = path;
    fileNotice_ = text::FileNotice(opened, path);
    endText_ = nullptr;
    fileError_.clear();
    chart_->LeaveRecord();
    logChart->Clear();
    // Switched on before the cycle starts, because a run may end inside Start; OnEnded then
    // switches the timer off again. The other way round it would go on ticking without a run.
    syncTimer_->SetEnabled(true);
    // A run that ends within its start (the port closed, a request refused) never ran.
    starting_ = true;
    fitNotice_ =
        tk86::logger::CycleFits(stations.size(), logInterval->value())
            ? QString()
            : text::WontFit(
                  stations.size(),
                  std::chrono::duration<double>(tk86::logger::ExpectedCycle(stations.size())).count());
    chart_->SetStations(stations);
    cycle_->Start(logInterval->value(), stations);
    starting_ = false;
    ShowState();
    // Not simply true: the cycle may already have ended within Start.
    return Logging();
}

void frmLogger::StopLogging() {
    cycle_->Stop(tk86::logger::EndReason::User);
}

// Only a row that reached the file is drawn (and counted, by the cycle: a stop here uncounts it).
void frmLogger::OnRow(const tk86::logger::LogRow& row) {
    // The marks are worked out from the limits as they are now, so a limit changed during the run
    // counts from the next row on.
    const auto written = file_.Append(row, tk86::logger::LimitMarks(chart_->CurrentLimits(), row.tenths));
    if (!written.ok()) {
        // Stored before Stop, because OnEnded builds the reason shown to the user from fileError_.
        fileError_ = text::FileProblem(written, filePath_);
        cycle_->Stop(tk86::logger::EndReason::FileFailed);
        return;
    }
    // An empty notice does not replace the last one, so a message about a dropped line stays
    // visible while later rows are written normally.
    if (const QString notice = text::FileNotice(written, filePath_); !notice.isEmpty()) fileNotice_ = notice;
    chart_->MarkLimits(row);
    chart_->AddRow(row);
}

// Runs on each tick of syncTimer_. A failure here ends the run just as a failed row does, with the
// error stored before the stop.
void frmLogger::SyncFile() {
    const auto synced = file_.Sync();
    if (synced.ok()) return;
    fileError_ = text::FileProblem(synced, filePath_);
    cycle_->Stop(tk86::logger::EndReason::FileFailed);
}

void frmLogger::OnEnded(tk86::logger::EndReason reason) {
    syncTimer_->SetEnabled(false);
    // The last rows reach the disk before logging counts as ended.
    const auto closed = file_.Close();
    // A failed close turns even a stop by the user into a file failure, since rows may not have
    // reached the disk. If the file had already failed, the first error is kept, as it is the one
    // that ended the run.
    if (!closed.ok() && reason != tk86::logger::EndReason::FileFailed) {
        fileError_ = text::FileProblem(closed, filePath_);
        reason = tk86::logger::EndReason::FileFailed;
    }
    const bool failed = reason == tk86::logger::EndReason::FileFailed;
    // The lambda holds its own copy of the error, because StartLogging clears fileError_ for the
    // next run.
    if (failed)
        endText_ = [why = fileError_] { return text::FileFailed(why); };
    else
        endText_ = [reason] { return text::Reason(reason); };
    if (starting_)
        window_.ShowStatusText([why = endText_] { return text::NotStarted(why()); });
    else if (reason != tk86::logger::EndReason::User)
        window_.ShowStatusText([why = endText_] { return text::Ended(why()); });
    // The window shows that logging has stopped while the box is up.
    ShowStats();
    ShowState();
    if (failed) tk86::ShowMessage(endText_(), tk86::MsgIcon::Information, text::WindowTitle(), this);
}

void frmLogger::ShowStats() {
    // While the chart shows a record, the line belongs to that record, and the live run's counts
    // and notices stay hidden.
    if (chart_->ShowingRecord()) {
        logStats->SetText(chart_->RecordStats());
        return;
    }
    QString s = text::Stats(cycle_->Stats());
    // The reason of the last run shows only when none is running. Before the first run endText_ is
    // empty and the counts stand alone.
    if (Logging())
        s += QStringLiteral("  ") + text::Running();
    else if (endText_)
        s += QStringLiteral("  ") + endText_();
    if (!fitNotice_.isEmpty()) s += QStringLiteral("  ") + fitNotice_;
    if (!fileNotice_.isEmpty()) s += QStringLiteral("  ") + fileNotice_;
    logStats->SetText(s);
}

// The interval, file and stations are read once, at the start of a run, so their fields are locked
// until it ends; editing them meanwhile would have no effect on it.
void frmLogger::ShowState() {
    const bool on = Logging();
    logStart->setEnabled(!on);
    logStop->setEnabled(on);
    logInterval->setEnabled(!on);
    logFile->setEnabled(!on);
    logStations->setEnabled(!on);
    logBrowse->setEnabled(!on);
    chart_->SetLogging(on);
    ShowStats();
}

void frmLogger::Browse() {
    const QString path =
        tk86::AskAppendFileName(this, text::BrowseTitle(), logFile->text(), text::CsvFilter());
    // An empty path means that nothing was chosen; the field and the setting stay as they were.
    if (path.isEmpty()) return;
    logFile->setText(path);
    tk86::SaveSetting(App(), Section, FileKey, path);
}

void frmLogger::closeEvent(QCloseEvent* event) {
    // Stopping comes first, so OnEnded closes the file, and can report a failure, while the window
    // still exists.
    StopLogging();
    tk86::logger::RememberPlace(this);
    event->accept();
}

// Escape closes it, as it closes a dialog.
void frmLogger::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Needs logChart and chart_, so the constructor calls it only after both are made.
void frmLogger::Retranslate() {
    setWindowTitle(text::WindowTitle());
    logStart->setText(text::Start());
    logStop->setText(text::Stop());
    logBrowse->setText(text::Browse());
    intervalLabel_->setText(text::Interval());
    fileLabel_->setText(text::File());
    stationsLabel_->setText(text::Stations());
    logStations->setPlaceholderText(text::StationsDefault());
    logChart->Retranslate();
    chart_->Retranslate();
    tk86::NameControls(this);
}

void frmLogger::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        Retranslate();
        // Rebuilds the line because endText_ and the counts are worded on each call. The file and
        // fit notices are stored strings and keep the language they were made in.
        ShowStats();
    }
    QWidget::changeEvent(event);
}
