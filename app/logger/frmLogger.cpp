// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/logger/frmLogger.h"

#include "app/logger/chartcontrols.h"
#include "app/logger/loggertexts.h"
#include "app/logger/trendchart.h"
#include "app/window/frmMain.h"
#include "device/replies.h"
#include "platform/filedialog.h"
#include "platform/messagebox.h"
#include "platform/settings.h"

#include <QCloseEvent>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <chrono>

namespace text = tk86::logger::text;

namespace {

const QString Section = QStringLiteral("Config");
const QString IntervalKey = QStringLiteral("LogInterval");
const QString FileKey = QStringLiteral("LogFile");
constexpr int DefaultInterval = 2;

QString App() {
    return tk86::ExecutableBaseName();
}

// The main window as the cycle sees it.
class WindowTarget final : public tk86::logger::LogTarget {
public:
    explicit WindowTarget(frmMain& w) : w_(w) {}
    bool Press(std::string_view button) override { return w_.Press(button); }
    bool Busy() const override { return w_.Busy(); }
    bool PortIsOpen() const override { return w_.PortIsOpen(); }
    void HoldPresses(bool hold) override { w_.HoldPresses(hold); }

private:
    frmMain& w_;
};

template <typename T> T* Named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

frmLogger::frmLogger(frmMain& window)
    : QWidget(&window, Qt::Window), window_(window), target_(std::make_unique<WindowTarget>(window)) {
    setObjectName(QStringLiteral("frmLogger"));
    cycle_ = new tk86::logger::LogCycle(*target_, this);

    logInterval = Named(new QSpinBox(this), "logInterval");
    logInterval->setRange(1, 3600);
    bool ok = false;
    const int stored = tk86::GetSetting(App(), Section, IntervalKey, QString()).toInt(&ok);
    logInterval->setValue(ok && stored >= 1 && stored <= 3600 ? stored : DefaultInterval);
    logStart = Named(new QPushButton(this), "logStart");
    logStop = Named(new QPushButton(this), "logStop");
    logFile = Named(new QLineEdit(this), "logFile");
    logFile->setText(
        tk86::GetSetting(App(), Section, FileKey, QDir::home().filePath(QStringLiteral("tk86-data.csv"))));
    logBrowse = Named(new QPushButton(this), "logBrowse");
    logStats = Named(new QLabel(this), "logStats");
    logChart = new tk86::logger::TrendChart(this);

    auto* run = new QHBoxLayout;
    intervalLabel_ = new QLabel(this);
    run->addWidget(intervalLabel_);
    run->addWidget(logInterval);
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
    layout->addWidget(logChart, 1);
    SetUpChart(*layout);
    resize(900, 560);
    Retranslate();

    connect(logStart, &QPushButton::clicked, this, [this] { StartLogging(); });
    connect(logStop, &QPushButton::clicked, this, &frmLogger::StopLogging);
    connect(logBrowse, &QPushButton::clicked, this, &frmLogger::Browse);
    connect(logInterval, &QSpinBox::valueChanged, this,
            [](int v) { tk86::SaveSetting(App(), Section, IntervalKey, QString::number(v)); });
    connect(&window_, &frmMain::ReplyHandled, cycle_, &tk86::logger::LogCycle::OnOutcome);
    connect(&window_, &frmMain::PortClosed, cycle_, &tk86::logger::LogCycle::OnPortClosed);
    connect(cycle_, &tk86::logger::LogCycle::RowReady, this, &frmLogger::OnRow);
    connect(cycle_, &tk86::logger::LogCycle::StatsChanged, this, &frmLogger::ShowStats);
    connect(cycle_, &tk86::logger::LogCycle::Ended, this, &frmLogger::OnEnded);
    ShowStats();
    ShowState();
}

// The main window unloads the logger first, so the cycle may still release its hold on the buttons.
frmLogger::~frmLogger() {
    disconnect(cycle_, nullptr, this, nullptr);
    cycle_->Stop();
}

bool frmLogger::Logging() const {
    return cycle_->Running();
}

void frmLogger::Refuse(const QString& why) {
    endText_ = why;
    ShowStats();
    window_.ShowStatusText(text::Ended(why));
    tk86::ShowMessage(why, tk86::MsgIcon::Information, text::WindowTitle(), this);
}

bool frmLogger::StartLogging() {
    if (Logging()) return true;
    const QString path = logFile->text().trimmed();
    if (path.isEmpty()) {
        Refuse(text::NoFile());
        return false;
    }
    tk86::SaveSetting(App(), Section, FileKey, path);
    tk86::SaveSetting(App(), Section, IntervalKey, QString::number(logInterval->value()));
    const std::string error = file_.Open(QDir::toNativeSeparators(path).toLocal8Bit().toStdString(),
                                         AnySet(chart_->CurrentLimits()));
    if (!error.empty()) {
        Refuse(text::FileFailed(QString::fromLocal8Bit(error.c_str())));
        return false;
    }
    endText_.clear();
    fileError_.clear();
    chart_->LeaveRecord();
    logChart->Clear();
    cycle_->Start(logInterval->value());
    ShowState();
    return Logging();
}

void frmLogger::StopLogging() {
    cycle_->Stop(tk86::logger::EndReason::User);
}

void frmLogger::OnRow(const tk86::logger::LogRow& row) {
    const std::string error = file_.Append(row, chart_->MarkLimits(row));
    logChart->Append(
        std::chrono::duration_cast<std::chrono::milliseconds>(row.time.time_since_epoch()).count(),
        row.tenths);
    if (!error.empty()) {
        fileError_ = QString::fromLocal8Bit(error.c_str());
        cycle_->Stop(tk86::logger::EndReason::FileFailed);
    }
}

void frmLogger::OnEnded(tk86::logger::EndReason reason) {
    file_.Close();
    if (reason == tk86::logger::EndReason::FileFailed) {
        endText_ = text::FileFailed(fileError_);
        tk86::ShowMessage(endText_, tk86::MsgIcon::Information, text::WindowTitle(), this);
    } else {
        endText_ = text::Reason(reason);
    }
    if (reason != tk86::logger::EndReason::User) window_.ShowStatusText(text::Ended(endText_));
    ShowStats();
    ShowState();
}

void frmLogger::ShowStats() {
    if (chart_->ShowingRecord()) {
        logStats->setText(chart_->RecordStats());
        return;
    }
    QString s = text::Stats(cycle_->Stats());
    if (Logging())
        s += QStringLiteral("  ") + text::Running();
    else if (!endText_.isEmpty())
        s += QStringLiteral("  ") + endText_;
    logStats->setText(s);
}

void frmLogger::ShowState() {
    const bool on = Logging();
    logStart->setEnabled(!on);
    logStop->setEnabled(on);
    logInterval->setEnabled(!on);
    logFile->setEnabled(!on);
    logBrowse->setEnabled(!on);
    chart_->SetLogging(on);
    ShowStats();
}

void frmLogger::Browse() {
    const QString path =
        tk86::AskAppendFileName(this, text::BrowseTitle(), logFile->text(), text::CsvFilter());
    if (path.isEmpty()) return;
    logFile->setText(path);
    tk86::SaveSetting(App(), Section, FileKey, path);
}

void frmLogger::closeEvent(QCloseEvent* event) {
    StopLogging();
    event->accept();
}

void frmLogger::Retranslate() {
    setWindowTitle(text::WindowTitle());
    logStart->setText(text::Start());
    logStop->setText(text::Stop());
    logBrowse->setText(text::Browse());
    intervalLabel_->setText(text::Interval());
    fileLabel_->setText(text::File());
    logChart->Retranslate();
    chart_->Retranslate();
}

void frmLogger::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        Retranslate();
        ShowStats();
    }
    QWidget::changeEvent(event);
}
