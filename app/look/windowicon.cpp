// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/look/windowicon.h"

#include "assets/assets.h"

#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <array>

namespace tk86 {

namespace {

struct IconFile {
    int size;
    const char* path;
};

constexpr std::array<IconFile, 3> IconFiles = {{
    {24, Assets::Icon24},
    {48, Assets::Icon48},
    {256, Assets::Icon256},
}};

class LazyIconEngine : public QIconEngine {
public:
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        // The smallest picture at least as large as asked for, else the largest, scaled down to fit.
        const IconFile* pick = &IconFiles.back();
        for (const IconFile& file : IconFiles)
            if (file.size >= std::max(size.width(), size.height())) {
                pick = &file;
                break;
            }
        // Read past the pixmap cache: a pixmap loaded by name stays there (the largest is 256 KB),
        // though the window system keeps its own copy of a window's icon once it is set.
        QImageReader reader(QString::fromLatin1(pick->path), "png");
        reader.setAutoDetectImageFormat(false);
        const QPixmap picture = QPixmap::fromImage(reader.read());
        if (picture.isNull() || picture.size() == size) return picture;
        return picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::min({size.width(), size.height(), IconFiles.back().size});
        return {side, side};
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (const IconFile& file : IconFiles)
            sizes.append(QSize(file.size, file.size));
        return sizes;
    }
    QIconEngine* clone() const override { return new LazyIconEngine; }
    QString key() const override { return QStringLiteral("tk86-lazy"); }
};

} // namespace

QIcon WindowIcon() {
    return QIcon(new LazyIconEngine);
}

} // namespace tk86
