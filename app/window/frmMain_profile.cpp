// SPDX-License-Identifier: GPL-3.0-or-later
// Profiles from the window: the module's settings read and saved as the same versioned JSON that
// tk86-cli writes, and a saved one written to the module, read back and compared. The requests go
// through the window's request path, one at a time, so that they show in the monitor and every
// reply rule applies; meanwhile the user's presses wait and the logger's cycles are skipped.
#include "app/window/frmMain.h"

#include "app/logger/frmLogger.h"
#include "app/window/filetexts.h"
#include "app/window/profilerun.h"
#include "app/window/windowreads.h"
#include "device/requests.h"
#include "platform/filedialog.h"
#include "platform/messagebox.h"
#include "platform/regularfile.h"
#include "profile/fields.h"
#include "profile/profile.h"
#include "serial/cComm.h"
#include "ui_frmMain.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMenu>
#include <QSaveFile>
#include <memory>

struct frmMain::ProfileJob {
    enum class Kind { Save, Apply };
    Kind kind = Kind::Save;
    std::uint8_t station = 0;
    // Save: the file, open (and so checked) before anything is sent; it replaces the old one only
    // once every read has come.
    std::unique_ptr<QSaveFile> file;
    // Apply: what the file holds.
    tk86::profile::Settings wanted;
    std::vector<tk86::ProfileRun::Step> steps;
    tk86::ProfileRun* run = nullptr;
};

namespace {

QString Lines(const std::vector<tk86::profile::Field>& fields) {
    QStringList lines;
    for (const tk86::profile::Field& f : fields)
        lines << f.name + QStringLiteral(": ") + f.value;
    return lines.join('\n');
}

} // namespace

void frmMain::BuildProfileMenu(QMenu* file) {
    actionSaveProfile = file->addAction(QString());
    actionSaveProfile->setObjectName(QStringLiteral("actionSaveProfile"));
    connect(actionSaveProfile, &QAction::triggered, this, &frmMain::SaveProfile);
    actionApplyProfile = file->addAction(QString());
    actionApplyProfile->setObjectName(QStringLiteral("actionApplyProfile"));
    connect(actionApplyProfile, &QAction::triggered, this, &frmMain::ApplyProfile);
    UpdateProfileActions();
}

void frmMain::UpdateProfileActions() {
    if (!actionSaveProfile) return;
    const bool enabled = PortIsOpen() && !oAC && !profileJob;
    actionSaveProfile->setEnabled(enabled);
    actionApplyProfile->setEnabled(enabled);
}

std::optional<std::uint8_t> frmMain::ReadyForProfile(const QString& title) {
    if (!PortIsOpen() || oAC || profileJob) return std::nullopt;
    // The logger's cycles and a profile's requests would cut into each other.
    if (logger && logger->Logging()) {
        tk86::ShowMessage(tr("数据记录正在进行, 请先停止记录。"), tk86::MsgIcon::Information, title, this);
        return std::nullopt;
    }
    const auto station = tk86::ParseStation(ui->Slaveaddr->text().toStdString());
    if (!station) {
        tk86::ShowMessage(
            QCoreApplication::translate(tk86::DeviceTextContext,
                                        std::string(tk86::RefusalText(tk86::Refusal::BadStation)).c_str()),
            tk86::MsgIcon::Information, QString(), this);
        return std::nullopt;
    }
    return station;
}

// Reads the module's settings and saves them, as `tk86-cli profile save` (with --with-address when
// the box is ticked) does.
void frmMain::SaveProfile() {
    const QString title = tr("保存模块配置");
    const auto station = ReadyForProfile(title);
    if (!station) return;
    bool withAddress = false;
    if (!tk86::AskQuestion(tr("从站 %1 读取传感器类型、偏移值和通信参数, 保存为模块配置文件。").arg(*station),
                           title, this, tr("包括站地址"), &withAddress))
        return;
    const QString path = tk86::AskSaveFileName(this, title, QStringLiteral("tk86-profile.json"),
                                               tr("模块配置 (*.json);;所有文件 (*)"));
    if (path.isEmpty()) return;
    // QSaveFile would put a regular file in the place of a named pipe or a device node.
    if (const QString why = tk86::NotRegularText(tk86::CheckFile(path).kind); !why.isEmpty()) {
        tk86::ShowMessage(tr("保存失败: ") + why, tk86::MsgIcon::Information, title, this);
        return;
    }
    auto job = std::make_unique<ProfileJob>();
    job->kind = ProfileJob::Kind::Save;
    job->station = *station;
    job->file = std::make_unique<QSaveFile>(path);
    // A file that cannot be written is found before anything is sent.
    if (!job->file->open(QIODevice::WriteOnly)) {
        tk86::ShowMessage(tr("保存失败: ") + job->file->errorString(), tk86::MsgIcon::Information, title,
                          this);
        return;
    }
    job->steps = tk86::ProfileRun::Reads(withAddress);
    StartProfileJob(job.release());
}

// Loads a profile, shows what it will write, writes it, reads it back and names what differs, as
// `tk86-cli profile apply` does.
void frmMain::ApplyProfile() {
    const QString title = tr("应用模块配置");
    const auto station = ReadyForProfile(title);
    if (!station) return;
    const QString path = tk86::AskOpenFileName(this, title, QString(), tr("模块配置 (*.json);;所有文件 (*)"));
    if (path.isEmpty()) return;
    auto refuse = [&](const QString& why) {
        tk86::ShowMessage(why, tk86::MsgIcon::Information, title, this);
    };
    // A named pipe would wait for ever, a device would never end.
    if (const QString why = tk86::NotRegularText(tk86::CheckFile(path).kind); !why.isEmpty())
        return refuse(tr("无法读取: ") + why);
    if (QFileInfo(path).size() > tk86::MaxDocumentBytes)
        return refuse(tr("无法读取: 文件大于 1 MB, 不是模块配置"));
    const tk86::DocumentRead read = tk86::ReadDocument(path);
    if (!read.data) return refuse(tr("无法读取: ") + read.error);
    const tk86::profile::LoadResult loaded = tk86::profile::FromJson(*read.data);
    if (!loaded.settings)
        return refuse(
            tr("不是可用的模块配置: ") +
            (loaded.field.isEmpty() ? loaded.error : loaded.field + QStringLiteral(": ") + loaded.error));
    const QString listing = tr("将以下设置写入站 %1, 然后回读:").arg(*station) + QStringLiteral("\n\n") +
                            Lines(tk86::profile::Fields(*loaded.settings)) + QStringLiteral("\n\n") +
                            tr("新的通信参数和站地址在模块重启后生效。");
    if (!tk86::AskQuestion(listing, title, this)) return;
    // The port may have been closed while the question waited.
    if (!ReadyForProfile(title)) return;
    auto job = std::make_unique<ProfileJob>();
    job->kind = ProfileJob::Kind::Apply;
    job->station = *station;
    job->wanted = *loaded.settings;
    job->steps = tk86::ProfileRun::Apply(job->wanted);
    StartProfileJob(job.release());
}

void frmMain::StartProfileJob(ProfileJob* job) {
    profileJob = job;
    auto* reads = new tk86::WindowReads(*this);
    job->run = new tk86::ProfileRun(*reads, job->station, std::move(job->steps), this);
    reads->setParent(job->run);
    connect(reads, &tk86::WindowReads::ProfileReplied, job->run, &tk86::ProfileRun::OnOutcome);
    connect(reads, &tk86::WindowReads::PortClosed, job->run, &tk86::ProfileRun::OnPortClosed);
    connect(job->run, &tk86::ProfileRun::Finished, this, [this](const tk86::ProfileRunResult& result) {
        ProfileJob* done = profileJob;
        // The presses made meanwhile go out now, in their order.
        HoldPresses(false);
        if (done->kind == ProfileJob::Kind::Save)
            OnProfileSaved(*done, result);
        else
            OnProfileApplied(*done, result);
        EndProfileJob();
        UpdateProfileActions();
    });
    HoldPresses(true);
    UpdateProfileActions();
    job->run->Start();
}

void frmMain::EndProfileJob() {
    if (!profileJob) return;
    ProfileJob* job = profileJob;
    profileJob = nullptr;
    if (job->run) {
        job->run->Cancel();
        job->run->disconnect(this);
        // It may be inside its own signal.
        job->run->deleteLater();
    }
    if (job->file) job->file->cancelWriting();
    delete job;
}

namespace {

// What ended a run early, for its message.
QString Outcome(const tk86::ProfileRunResult& r) {
    if (r.end == tk86::ProfileRunEnd::PortClosed) return frmMain::tr("串口已关闭");
    return r.outcome.isEmpty() ? frmMain::tr("未发送") : r.outcome;
}

} // namespace

void frmMain::OnProfileSaved(ProfileJob& job, const tk86::ProfileRunResult& result) {
    const QString title = tr("保存模块配置");
    auto fail = [&](const QString& why) {
        job.file->cancelWriting();
        tk86::ShowMessage(tr("保存失败: ") + why + QStringLiteral("\n") + tr("未写入文件。"),
                          tk86::MsgIcon::Information, title, this);
    };
    if (result.end != tk86::ProfileRunEnd::Done)
        return fail(tr("读取 %1: %2").arg(result.field, Outcome(result)));
    // A value no profile can hold (a code beyond its list) cannot be saved.
    const tk86::profile::Readback held = tk86::profile::FromRegisters(result.registers);
    if (!held.settings) return fail(held.field + QStringLiteral(": ") + held.error);
    const QByteArray doc = tk86::profile::ToJson(*held.settings);
    // The flush is checked before the commit: after a short write the commit alone could still put
    // the cut file in place.
    if (job.file->write(doc) != doc.size() || !job.file->flush() || !job.file->commit())
        return fail(job.file->errorString());
    const QString path = job.file->fileName();
    ShowStatusText([path] { return tr("模块配置已保存: %1").arg(path); });
    // Saved as the module holds it; the user learns now what an apply would refuse.
    if (!held.refusedByApply.isEmpty())
        tk86::ShowMessage(tr("模块配置已保存。以下值在应用时会被拒绝:") + QStringLiteral("\n") +
                              held.refusedByApply.join('\n'),
                          tk86::MsgIcon::Information, title, this);
}

void frmMain::OnProfileApplied(ProfileJob& job, const tk86::ProfileRunResult& result) {
    const QString title = tr("应用模块配置");
    auto tell = [&](const QString& text) {
        tk86::ShowMessage(text, tk86::MsgIcon::Information, title, this);
    };
    const QString restart = QStringLiteral("\n\n") + tr("新的通信参数和站地址在模块重启后生效。");
    if (result.end != tk86::ProfileRunEnd::Done) {
        const bool write = !job.run->Steps()[static_cast<std::size_t>(result.failedStep)].read;
        if (write)
            return tell(tr("应用失败: 写入 %1: %2").arg(result.field, Outcome(result)) +
                        QStringLiteral("\n") + tr("配置的其余部分未写入。"));
        return tell(tr("回读失败: 读取 %1: %2").arg(result.field, Outcome(result)));
    }
    const tk86::profile::Readback got = tk86::profile::FromRegisters(result.registers);
    if (!got.settings) return tell(tr("回读: ") + got.field + QStringLiteral(": ") + got.error);
    const QStringList diff = tk86::profile::Differences(job.wanted, *got.settings);
    if (diff.isEmpty()) return tell(tr("已写入站 %1, 回读全部一致。").arg(job.station) + restart);
    QStringList lines;
    for (const QString& field : diff)
        lines << tr("%1: 配置为 %2, 模块为 %3")
                     .arg(field, tk86::profile::FieldValue(job.wanted, field),
                          tk86::profile::FieldValue(*got.settings, field));
    tell(tr("已写入站 %1, 回读与配置不一致:").arg(job.station) + QStringLiteral("\n") + lines.join('\n') +
         restart);
}
