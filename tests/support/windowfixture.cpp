// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/windowfixture.h"

#include "tests/support/notation.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QtGlobal>

namespace tests {

// Installs the manual clock for the whole process while the object lives, and builds main windows
// on the fake serial library beside it. Set and Show parse the same control notation, one to write
// the controls and the other to read them back.
VirtualLine::VirtualLine() {
    tk86::SetClock(&clock);
}

VirtualLine::~VirtualLine() {
    tk86::SetClock(nullptr);
}

WindowFixture::~WindowFixture() {
    // Cleared here rather than left to the member's own destructor, so that deletions the windows
    // defer are already queued for the flush below.
    windows.clear();
    // Engines released with deleteLater go before the clock does.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

frmMain* WindowFixture::MakeWindow() {
    windows.push_back(std::make_unique<frmMain>(lib));
    return windows.back().get();
}

frmMain* WindowFixture::Restart() {
    if (!windows.empty()) {
        windows.back()->close();
        // Destroys the old window before the new one is built; pointers to it from MakeWindow
        // dangle from here on.
        windows.pop_back();
    }
    return MakeWindow();
}

void Set(QWidget* window, const QString& controls) {
    for (const ControlValue& v : ParseControls(controls)) {
        if (v.isText)
            Ctl<QLineEdit>(window, qPrintable(v.name))->setText(v.text);
        else
            Ctl<QComboBox>(window, qPrintable(v.name))->setCurrentIndex(v.index);
    }
}

// Only the names and marks of the request matter, its values are ignored: "Slaveaddr=;bt#" may
// return "Slaveaddr=1;bt#5".
QString Show(QWidget* window, const QString& controls) {
    QStringList out;
    for (const ControlValue& v : ParseControls(controls)) {
        if (v.isText) {
            out << v.name + "=" + Ctl<QLineEdit>(window, qPrintable(v.name))->text();
            continue;
        }
        const QComboBox* box = Ctl<QComboBox>(window, qPrintable(v.name));
        QString shown = v.name + "#" + QString::number(box->currentIndex());
        if (v.withText) shown += "|" + box->currentText();
        out << shown;
    }
    return out.join(';');
}

QStringList Entries(const QComboBox* box) {
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    return list;
}

} // namespace tests
