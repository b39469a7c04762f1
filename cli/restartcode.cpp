// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/restartcode.h"

#include "device/restartcode.h"
#include "platform/settings.h"

namespace tk86::cli {

namespace {
// The window names its store after its executable, "tk86"; this program's own name is another.
constexpr char StoreName[] = "tk86";
} // namespace

QString CodeText(std::uint16_t code) {
    return QString::fromStdString(RestartCodeText(code));
}

RestartCodeSetting RestartCodeFrom(const std::optional<QString>& stored) {
    RestartCodeSetting s;
    if (!stored) return s;
    if (const auto code = ParseRestartCode(stored->trimmed().toStdString())) {
        s.code = *code;
        return s;
    }
    s.warning = QStringLiteral("the stored %1 '%2' is not four hex digits; using %3")
                    .arg(QLatin1String(RestartCodeKey), *stored, CodeText(DefaultRestartCode));
    return s;
}

RestartCodeSetting StoredRestartCode() {
    const QString app = QString::fromLatin1(StoreName);
    // Through the window's own store, so that a settings file that is no file (a named pipe, say)
    // is refused here as there, not waited on.
    const QVariant v = GetSettingValue(app, QLatin1String(RestartCodeSection), QLatin1String(RestartCodeKey));
    if (!v.isValid()) return RestartCodeFrom(std::nullopt);
    // A list or other non-text value is as bad as a bad text.
    return RestartCodeFrom(v.userType() == QMetaType::QString ? v.toString() : QStringLiteral("(not text)"));
}

} // namespace tk86::cli
