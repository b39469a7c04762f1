// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window/statustext.h"

#include "device/registers.h"

#include <QCoreApplication>
#include <QStringList>
#include <array>

namespace tk86 {

// The status bar's texts are translated under the context "StatusText".

QString PortStatusText(const PortLine& line) {
    if (!line.open) return QCoreApplication::translate("StatusText", "未打开");
    static constexpr std::array<char, 3> Parity = {'N', 'O', 'E'};
    // An index outside 0 to 2 is shown as N, which also keeps the array access in range.
    const QChar parity = QLatin1Char(
        line.parityIndex >= 0 && line.parityIndex < 3 ? Parity[std::size_t(line.parityIndex)] : 'N');
    // Position 1 means two stop bits; any other position is shown as one.
    const int stop = line.stopIndex == 1 ? 2 : 1;
    QString text = QStringLiteral("COM%1").arg(line.port);
    if (!line.path.isEmpty()) text += QStringLiteral(" (%1)").arg(line.path);
    // The arguments fill the translated tail before it is joined on, so a percent sign in the path
    // is not taken for a placeholder.
    return text + QCoreApplication::translate("StatusText", " %1 8-%2-%3 已打开")
                      .arg(line.rate)
                      .arg(parity)
                      .arg(stop);
}

QString CountersText(int sent, int received, int errors, int unrequested) {
    QString text = QCoreApplication::translate("StatusText", "发送 %1  接收 %2  错误 %3")
                       .arg(sent)
                       .arg(received)
                       .arg(errors);
    // Left out at zero, so the bar gains this part only when there is something to count.
    if (unrequested > 0) text += QCoreApplication::translate("StatusText", "  未请求 %1").arg(unrequested);
    return text;
}

QString WaitingText() {
    return QCoreApplication::translate("StatusText", "等待应答...");
}

QString PortHeldText(int port, const QString& path, const QString& program, long pid) {
    const QString device = QStringLiteral("COM%1 (%2)").arg(port).arg(path);
    if (program.isEmpty())
        return QCoreApplication::translate("StatusText", "%1 已被进程 %2 占用").arg(device).arg(pid);
    // Device and program go in with one call, so a "%2" inside the device text is not mistaken for
    // the program's place.
    return QCoreApplication::translate("StatusText", "%1 已被 %2 (pid %3) 占用")
        .arg(device, program)
        .arg(pid);
}

namespace {

// "未知传感器类型代码 05, 63": the codes the fields' lists lack, by the register they came from.
QString UnlistedText(const std::vector<FieldUpdate>& unlisted) {
    // Two hex digits at least, in capitals: the value 99 becomes "63" and 5 becomes "05".
    QStringList codes;
    for (const FieldUpdate& u : unlisted)
        codes << QStringLiteral("%1").arg(u.value, 2, 16, QLatin1Char('0')).toUpper();
    const char* what = nullptr;
    // The first entry's register chooses the wording for the whole list, so the list must not be
    // empty; OutcomeText checks that before calling.
    switch (unlisted.front().reg) {
    case Reg::BaudIndex:
        what = QT_TRANSLATE_NOOP("StatusText", "未知波特率代码 %1");
        break;
    case Reg::StopBitsIndex:
        what = QT_TRANSLATE_NOOP("StatusText", "未知停止位代码 %1");
        break;
    case Reg::ParityIndex:
        what = QT_TRANSLATE_NOOP("StatusText", "未知校验代码 %1");
        break;
    default:
        what = QT_TRANSLATE_NOOP("StatusText", "未知传感器类型代码 %1");
        break;
    }
    // The macro above only marks the literals for the translation tools; the lookup happens here,
    // at run time.
    return QCoreApplication::translate("StatusText", what).arg(codes.join(QStringLiteral(", ")));
}

} // namespace

bool IsRefusedReply(ReplyStatus status) {
    // A missing reply and a failed send are not refusals: no frame came that could be refused. The
    // status bar leaves them out of its received count as well.
    switch (status) {
    case ReplyStatus::BadCrc:
    case ReplyStatus::WrongLength:
    case ReplyStatus::ForeignStation:
    case ReplyStatus::Exception:
        return true;
    default:
        return false;
    }
}

QString OutcomeText(const ReplyOutcome& outcome) {
    switch (outcome.status) {
    case ReplyStatus::Answered:
        // A good reply can still carry codes the lists lack, and naming them takes precedence over
        // the plain success text.
        if (!outcome.unlisted.empty()) return UnlistedText(outcome.unlisted);
        return QCoreApplication::translate("StatusText", "应答正常");
    case ReplyStatus::NoReply:
        return QCoreApplication::translate("StatusText", "无应答");
    case ReplyStatus::BadCrc:
        return QCoreApplication::translate("StatusText", "CRC 校验错误");
    case ReplyStatus::Exception: {
        const QString code =
            QStringLiteral("%1").arg(outcome.exceptionCode, 2, 16, QLatin1Char('0')).toUpper();
        // Without a known name the text ends after the code, with no colon.
        const std::string name = ExceptionName(outcome.exceptionCode);
        return QCoreApplication::translate("StatusText", "异常应答 ") + code +
               (name.empty()
                    ? QString()
                    : QStringLiteral(": ") + QCoreApplication::translate(DeviceTextContext, name.c_str()));
    }
    case ReplyStatus::ForeignStation:
        return QCoreApplication::translate("StatusText", "应答来自站 %1").arg(outcome.station);
    case ReplyStatus::WrongLength:
        return QCoreApplication::translate("StatusText", "应答长度不符");
    case ReplyStatus::SendFailed:
        return QCoreApplication::translate("StatusText", "发送失败");
    case ReplyStatus::Unrequested:
    case ReplyStatus::Ignored:
        // The empty text tells StatusBar::ShowOutcome to leave its outcome part as it stands.
        return {};
    }
    return {};
}

int ReplyDeadlineMs(int rate, std::size_t requestBytes, std::size_t replyBytes) {
    // Keeps the division below from a zero or negative rate; the plain second remains.
    if (rate <= 0) return 1000;
    // At 9600, 8 bytes out and 13 back make 21 * 11 * 1000 / 9600 = 24.06 ms. Adding 0.999 before
    // the cut rounds this up to 25, so the deadline is 1025 ms.
    const double lineMs = double(requestBytes + replyBytes) * 11.0 * 1000.0 / rate;
    return 1000 + static_cast<int>(lineMs + 0.999);
}

} // namespace tk86
