// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/logger/loggerplace.h"

#include "app/look/placement.h"
#include "platform/settings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QWidget>
#include <optional>

namespace tk86::logger {

namespace {

// Restores a window's saved position and size, or works out a first place beside the main window.
// The two settings are read as number pairs, and both must be usable or the fallback is taken.
// Saved positions include the window frame while saved sizes leave it out, so placing adds the
// frame for the screen arithmetic and takes it off again before resizing.
const QString Section = QStringLiteral("Config");
const QString PositionKey = QStringLiteral("LoggerPosition");
const QString SizeKey = QStringLiteral("LoggerSize");

// "a,b" as two whole numbers.
std::optional<QPoint> Pair(const QString& key) {
    const QStringList parts =
        GetSetting(ExecutableBaseName(), Section, key, QString()).split(QLatin1Char(','));
    // An absent setting reads as an empty string, which splits into one part and so ends here too.
    if (parts.size() != 2) return std::nullopt;
    bool okA = false, okB = false;
    const int a = parts[0].trimmed().toInt(&okA), b = parts[1].trimmed().toInt(&okB);
    if (!okA || !okB) return std::nullopt;
    return QPoint(a, b);
}

void SavePair(const QString& key, int a, int b) {
    SaveSetting(ExecutableBaseName(), Section, key, QStringLiteral("%1,%2").arg(a).arg(b));
}

} // namespace

void PlaceLogger(QWidget* logger, const QWidget* main, const QWidget* keepClear) {
    // Not shown yet, the logger has no frame: it will get one like the main window's.
    const QRect mainFrame = main->frameGeometry();
    // Frame thickness on each side: a frame starting at x = 100 around contents starting at x =
    // 108 gives a left margin of 8.
    const QMargins frame(main->geometry().left() - mainFrame.left(), main->geometry().top() - mainFrame.top(),
                         mainFrame.right() - main->geometry().right(),
                         mainFrame.bottom() - main->geometry().bottom());
    const QSize decorations(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QScreen* screen = main->screen() ? main->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect available = screen->availableGeometry();

    const auto position = Pair(PositionKey), size = Pair(SizeKey);
    if (position && size && size->x() > 0 && size->y() > 0) {
        QRect placed(*position, QSize(size->x(), size->y()) + decorations);
        // No screen at the centre, as when a monitor was unplugged, leaves the main window's
        // screen in use.
        if (const QScreen* there = QGuiApplication::screenAt(placed.center()))
            available = there->availableGeometry();
        placed.setSize(placed.size().boundedTo(available.size()));
        logger->resize(placed.size() - decorations);
        logger->move(KeptWithin(placed, available));
        return;
    }
    const QRect clear(keepClear->mapToGlobal(QPoint()), keepClear->size());
    const QRect placed = Beside(mainFrame, clear, logger->size() + decorations,
                                logger->minimumSizeHint().width() + decorations.width(), available);
    logger->resize(placed.size() - decorations);
    logger->move(placed.topLeft());
}

void RememberPlace(const QWidget* logger) {
    // pos() counts the frame, width() and height() do not; PlaceLogger relies on this.
    SavePair(PositionKey, logger->pos().x(), logger->pos().y());
    SavePair(SizeKey, logger->width(), logger->height());
}

} // namespace tk86::logger
