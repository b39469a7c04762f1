// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One test program's session of the tool: a settings store of its own (a private config folder, Qt's
// test mode), and the message boxes captured instead of shown.
#include "platform/messagebox.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

namespace tests {

struct ShownMessage {
    QString text;
    tk86::MsgIcon icon;
    QString title;
};

class TestSession {
public:
    TestSession();
    ~TestSession();
    TestSession(const TestSession&) = delete;
    TestSession& operator=(const TestSession&) = delete;

    // The private config folder (XDG_CONFIG_HOME for this process and the programs it starts).
    QString ConfigPath() const { return config_.path(); }
    // The texts of the boxes shown so far.
    QStringList Texts() const;

    // The window's setting `key` of section "Config", "<absent>" when it has none.
    static QString Setting(const QString& key);
    static void Store(const QString& key, const QString& value);

    QList<ShownMessage> messages;
    // Called after each box is captured (a test may close a window from there).
    std::function<void()> onMessage;

private:
    QTemporaryDir config_;
};

} // namespace tests
