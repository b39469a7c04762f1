// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window on the recording serial layer and virtual time, for the window and soak tests: a
// session of its own (settings, captured boxes), the manual clock behind every timer, the fake line,
// and the notation of tests/support/notation.h to type into and read back controls.
#include "app/window/frmMain.h"
#include "tests/support/controls.h"
#include "tests/support/fakesio.h"
#include "tests/support/manualclock.h"
#include "tests/support/session.h"

#include <QComboBox>
#include <QStringList>
#include <memory>
#include <vector>

namespace tests {

// Virtual time and the fake line, installed for as long as the object lives.
class VirtualLine {
public:
    VirtualLine();
    ~VirtualLine();
    VirtualLine(const VirtualLine&) = delete;
    VirtualLine& operator=(const VirtualLine&) = delete;

    tk86::ManualClock clock;
    tk86::FakeSerialLib lib{&clock};
};

class WindowFixture : public TestSession, public VirtualLine {
public:
    ~WindowFixture();

    frmMain* MakeWindow();
    // A later start of the program: the old window closes first.
    frmMain* Restart();

    std::vector<std::unique_ptr<frmMain>> windows;
};

// Types the texts and selects the list positions of `controls` in `window`.
void Set(QWidget* window, const QString& controls);
// The same notation for what `window` shows now, for the controls `controls` names.
QString Show(QWidget* window, const QString& controls);

// The texts of a list's entries.
QStringList Entries(const QComboBox* box);

} // namespace tests

using tests::Entries;
using WindowFixture = tests::WindowFixture;
