// SPDX-License-Identifier: GPL-3.0-or-later
// Build-time tool: renders one SVG picture to a PNG of the given size.
// Usage: tk86-render <in.svg> <out.png> <width> <height> [opaque]
// With "opaque" the picture is drawn on white and written without an alpha channel, so that it
// decodes straight into a pixmap format that needs no conversion and no alpha.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv) {
    // Text in the pictures needs fonts, and fonts need a platform; the build has no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const bool opaque = argc == 6 && QByteArray(argv[5]) == "opaque";
    if (argc != 5 && !opaque) {
        std::fprintf(stderr, "usage: tk86-render in.svg out.png width height [opaque]\n");
        return 2;
    }
    const int width = QByteArray(argv[3]).toInt();
    const int height = QByteArray(argv[4]).toInt();
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid() || width <= 0 || height <= 0) {
        std::fprintf(stderr, "tk86-render: cannot render %s\n", argv[1]);
        return 1;
    }
    QImage image(width, height, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    image.fill(opaque ? Qt::white : Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        svg.render(&painter, QRectF(0, 0, width, height));
    }
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "tk86-render: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
