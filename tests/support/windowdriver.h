// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Driving the main window on real time against a module on a pseudo-terminal, as the end-to-end
// tests and the real-time soak do: its controls by name, the frames its monitor has logged, and
// presses that wait for the reply.
#include "app/window/frmMain.h"
#include "serial/cComm.h"
#include "tests/support/controls.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>
#include <memory>

namespace tests {

constexpr int ReplyTimeoutMs = 5000;

// A value in tenths as the window shows it: "-12.8", "0", "249.7".
inline const QRegularExpression& Tenths() {
    static const QRegularExpression tenths(QStringLiteral("^-?\\d+(\\.\\d)?$"));
    return tenths;
}

struct WindowDriver {
    std::unique_ptr<frmMain> w;

    QLineEdit* Edit(const QString& name) const { return w->findChild<QLineEdit*>(name); }
    QComboBox* Box(const QString& name) const { return w->findChild<QComboBox*>(name); }
    QPushButton* Button(const QString& name) const { return w->findChild<QPushButton*>(name); }
    int Count(const QString& what) const { return static_cast<int>(w->MonitorText().count(what)); }
    int Received() const { return Count(QStringLiteral("接收: ")); }
    int Sent() const { return Count(QStringLiteral("发送: ")); }

    // Closes whatever is open and opens COMn at 9600 bit/s from the panel.
    bool Open(int port) {
        if (tests::Find<tk86::cComm>(w, "oComm")->PortOpen() != 0)
            Button(QStringLiteral("cmdClosePort"))->click();
        const int index = Box(QStringLiteral("ComboPort"))->findText(QStringLiteral("COM%1").arg(port));
        if (index < 0) return false;
        Box(QStringLiteral("ComboPort"))->setCurrentIndex(index);
        Box(QStringLiteral("Combt"))
            ->setCurrentIndex(Box(QStringLiteral("Combt"))->findText(QStringLiteral("9600")));
        Button(QStringLiteral("cmdOpenPort"))->click();
        return tests::Find<tk86::cComm>(w, "oComm")->PortOpen() != 0;
    }

    // Presses a button; true when it sent a request.
    bool Press(const char* button) {
        const int sent = Sent();
        Button(QString::fromLatin1(button))->click();
        return Sent() == sent + 1;
    }

    // Waits for a reply beyond the first `before` to be logged; false when none came in time.
    bool WaitReceived(int before, int timeoutMs = ReplyTimeoutMs) const {
        return QTest::qWaitFor([&] { return Received() > before; }, timeoutMs);
    }

    // Presses a button and waits for the module's reply to be handled and logged.
    bool PressAndWait(const char* button) {
        const int received = Received();
        return Press(button) && WaitReceived(received);
    }
};

} // namespace tests
