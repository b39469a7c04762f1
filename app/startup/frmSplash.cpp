// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup/frmSplash.h"

#include "app/look/maker.h"
#include "app/look/placement.h"
#include "app/look/taskbar.h"
#include "app/look/winfonts.h"
#include "app/startup/Module1.h"
#include "app/startup/startuptrace.h"
#include "app/window/frmMain.h"
#include "assets/assets.h"
#include "platform/clock.h"
#include "platform/shell.h"
#include "platform/timer.h"
#include "ui_frmSplash.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <utility>

namespace {

constexpr int TickInterval = 100;
constexpr int ShowMainTick = 15;
constexpr int CloseTick = 20;
constexpr int ShowNoActivate = 4;
constexpr double LabelPointSize = 9;

QWidget* MakeMainWindow() {
    auto* window = new frmMain();
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window;
}

} // namespace

frmSplash::frmSplash(MainWindowFactory makeMain, QWidget* parent)
    : QWidget(parent), ui(new Ui::frmSplash), makeMain_(makeMain ? std::move(makeMain) : MakeMainWindow) {
    tk86::InstallFontSubstitutes();
    ui->setupUi(this);
    // No task bar button: a tool window, and on X11 the skip-taskbar state as well, since many
    // window managers list tool windows too. It stays a window that can become active, which its
    // countdown rule reads, and it still ends the program when it is the last one.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_QuitOnClose, true);
    setAttribute(Qt::WA_DeleteOnClose, true);
    setFixedSize(801, 712);
    ui->Label1->setFont(tk86::SongFont(LabelPointSize));
    ui->labURL->setFont(tk86::SongFont(LabelPointSize));
    ui->labURL->setCursor(Qt::PointingHandCursor);
    ui->Frame1->setMouseTracking(true);
    ui->labURL->setMouseTracking(true);
    ui->Frame1->installEventFilter(this);
    ui->labURL->installEventFilter(this);

    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* now) {
        if (now && now != windowHandle()) lastOtherFocus_ = now;
    });

    Timer1 = tk86::CreateTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->SetInterval(TickInterval);
    connect(Timer1, &tk86::Timer::Tick, this, &frmSplash::Timer1_Timer);

    Form_Load();
    tk86::CentreOnScreen(this);
    tk86::KeepOffTaskBar(this);
}

frmSplash::~frmSplash() {
    delete ui;
}

void frmSplash::Form_Load() {
    ShowTexts();
}

// The band's labels in the language now in use; the picture stays as it is.
void frmSplash::ShowTexts() {
    ui->Label1->setText(tr("TK86 温度变送模块调试软件 岚栖测控电子有限公司") + QStringLiteral(" ") +
                        QStringLiteral("V1.0"));
    const QPoint urlTopLeft = ui->labURL->pos();
    ui->labURL->setText(QString::fromLatin1(tk86::MakerUrl));
    ui->labURL->adjustSize();
    ui->labURL->move(urlTopLeft);
}

void frmSplash::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        ShowTexts();
    }
    QWidget::changeEvent(event);
}

bool frmSplash::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) Form_Activate();
    return QWidget::event(event);
}

void frmSplash::Form_Activate() {
    if (loadingMain_) return;
    // After the 15th tick an activation stops the countdown only when the user brought the splash
    // forward; the focus handed back from a window that has just gone leaves it running, so that
    // the splash still closes at its 20th tick.
    if (!Module1::IsStartup && HandedBackByWindowManager()) return;
    Timer1->SetEnabled(Module1::IsStartup);
}

// Qt sends the activation before it reports the new focus window, so lastOtherFocus_ still names
// the window the focus came from.
bool frmSplash::HandedBackByWindowManager() const {
    return !lastOtherFocus_ || !lastOtherFocus_->isVisible();
}

void frmSplash::Timer1_Timer() {
    if (loadingMain_) return;
    ++SplashTicks;
    if (SplashTicks == ShowMainTick) {
        Module1::IsStartup = false;
        ShowMainWindow();
    } else if (SplashTicks == CloseTick) {
        Timer1->SetEnabled(false);
        SplashTicks = 0;
        Unload();
    }
}

void frmSplash::ShowMainWindow() {
    loadingMain_ = true;
    tk86::TraceStartup("load-begin");
    QWidget* window = makeMain_();
    tk86::TraceStartup("load-end");
    loadingMain_ = false;
    main_ = window;
    if (window) {
        tk86::TraceFirstPaint(window, "main-shown");
        window->show();
        window->activateWindow();
        ReleasePaintBuffer();
    }
}

// The splash is on the screen and the main window now lies over it: its paint buffer (801 x 712
// pixels, 2.2 MB) goes back to the system for the splash's last half second, so that the program
// never holds both windows' buffers. A paint after that (the splash uncovered, the address's
// colour) finds the buffer the wrong size, and the repaint makes it again and paints it whole.
void frmSplash::ReleasePaintBuffer() {
    if (QBackingStore* store = backingStore()) store->resize(QSize(1, 1));
}

// The picture is decoded for the paint and dropped after it: the window's backing store keeps what
// was painted, and a window that is only uncovered is shown again from there. A later paint that
// reaches the picture (rare: the splash never changes; the band's labels lie outside it) decodes it
// again. An image, not a pixmap: a pixmap loaded by name stays in the pixmap cache. The picture is
// opaque, so it decodes straight into the backing store's format. Read as PNG outright: a reader
// left to guess the format first loads every image plug-in of the system to ask each of them.
void frmSplash::paintEvent(QPaintEvent* event) {
    QImageReader reader(QString::fromLatin1(tk86::Assets::Splash), "png");
    reader.setAutoDetectImageFormat(false);
    if (event->region().intersects(QRect(QPoint(0, 0), reader.size()))) {
        const QImage picture = reader.read();
        QPainter painter(this);
        painter.drawImage(0, 0, picture);
    }
    static bool shown = false;
    if (!shown) {
        shown = true;
        tk86::TraceStartup("splash-shown");
    }
}

void frmSplash::mouseReleaseEvent(QMouseEvent* event) {
    // Clicks on the band or its labels reach here too; only the window's own surface counts.
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton && rect().contains(at) && !childAt(at)) Form_Click();
    QWidget::mouseReleaseEvent(event);
}

void frmSplash::Form_Click() {
    if (loadingMain_) return;
    Timer1->SetEnabled(false);
    Unload();
}

bool frmSplash::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->labURL) {
        if (event->type() == QEvent::MouseMove) {
            SetUrlColour(QColor(0, 0, 255));
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            urlPressed_ = true;
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // Like any link: a press that leaves the label before its release is called off.
            const bool over =
                ui->labURL->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint());
            if (std::exchange(urlPressed_, false) && over) labURL_Click();
            return true;
        }
    } else if (watched == ui->Frame1 && event->type() == QEvent::MouseMove) {
        const auto* move = static_cast<QMouseEvent*>(event);
        if (!ui->Frame1->childAt(move->position().toPoint())) SetUrlColour(Qt::black);
    }
    return QWidget::eventFilter(watched, event);
}

void frmSplash::SetUrlColour(const QColor& colour) {
    QPalette palette = ui->labURL->palette();
    palette.setColor(QPalette::WindowText, colour);
    ui->labURL->setPalette(palette);
}

void frmSplash::labURL_Click() {
    tk86::ShellOpenFile(ui->labURL->text(), QString(), ShowNoActivate);
}

// Deferred: the splash may be closing from inside its own timer's tick.
void frmSplash::Unload() {
    close();
}
