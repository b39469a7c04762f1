// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/session.h"

#include "assets/assets.h"
#include "platform/settings.h"

#include <QStandardPaths>

namespace tests {

// Points the settings store at a temporary folder and collects message boxes in a list for as long
// as the session lives. Setting and Store then read and write the "Config" section under the
// executable's base name.
TestSession::TestSession() {
    tk86::Assets::Load(); // as the program's set-up does
    qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
    tk86::SetSettingsFolder(config_.path());
    QStandardPaths::setTestModeEnabled(true);
    tk86::SetMessageHook([this](const QString& text, tk86::MsgIcon icon, const QString& title) {
        // Stored before the callback runs, so onMessage already finds this box in messages.
        messages.push_back({text, icon, title});
        if (onMessage) onMessage();
    });
}

TestSession::~TestSession() {
    tk86::SetSettingsFolder({});
    // The hook captures this, so it must not outlive the session.
    tk86::SetMessageHook({});
}

QStringList TestSession::Texts() const {
    QStringList texts;
    for (const ShownMessage& m : messages)
        texts << m.text;
    return texts;
}

QString TestSession::Setting(const QString& key) {
    return tk86::GetSetting(tk86::ExecutableBaseName(), QStringLiteral("Config"), key,
                            QStringLiteral("<absent>"));
}

void TestSession::Store(const QString& key, const QString& value) {
    tk86::SaveSetting(tk86::ExecutableBaseName(), QStringLiteral("Config"), key, value);
}

} // namespace tests
