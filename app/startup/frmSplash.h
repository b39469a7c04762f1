// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The start-up picture. It counts 100 ms ticks while it is the active window during start-up,
// shows the main window at the 15th and closes itself at the 20th; a click on the picture closes
// it at once.
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <functional>

namespace Ui {
class frmSplash;
}
namespace tk86 {
class Timer;
}

class frmSplash : public QWidget {
    Q_OBJECT
public:
    // Creates (and so loads) the main window; the default makes a frmMain on the system's ports.
    using MainWindowFactory = std::function<QWidget*()>;

    explicit frmSplash(MainWindowFactory makeMain = {}, QWidget* parent = nullptr);
    ~frmSplash() override;

    // The main window once the 15th tick has shown it.
    QWidget* MainWindow() const { return main_; }

    tk86::Timer* Timer1 = nullptr;
    int SplashTicks = 0;

protected:
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Form_Load();
    void ShowTexts();
    void Form_Activate();
    bool HandedBackByWindowManager() const;
    void Form_Click();
    void Timer1_Timer();
    void labURL_Click();
    void SetUrlColour(const QColor& colour);
    void ShowMainWindow();
    void ReleasePaintBuffer();
    void Unload();

    Ui::frmSplash* ui = nullptr;
    MainWindowFactory makeMain_;
    QPointer<QWidget> main_;
    // Set while the main window loads inside a tick: a modal box may be open then, and ticks and
    // activations that arrive meanwhile are ignored.
    bool loadingMain_ = false;
    // The last other window of the program that held the focus. A window manager hands the focus
    // back to the splash when that window goes away (the no-port warning, the main window): such an
    // activation is not the user's, and the countdown goes on through it.
    QPointer<QWindow> lastOtherFocus_;
    // A press on the web address, so that only a release over it opens the address.
    bool urlPressed_ = false;
};
