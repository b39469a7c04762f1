// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The monitor's glyphs, drawn once over the box's background in its text colour at each fraction of
// a pixel they are met at (Qt draws a glyph at a few fractions only: those drawn alike share one
// drawing), and copied from there: a row of text then costs a copy of its pixels instead of each
// glyph blended anew, with the very pixels the blending gives. Glyphs close enough for their
// antialiased edges to touch (the two digits of a byte) are drawn and kept together, since where two
// glyphs colour one pixel each blends over the other; apart, each group meets nothing but
// background, which is what a copy needs. A row is drawn from the sheet only when that holds and the
// painter draws on a plain 32-bit image without scaling; Draw says when it cannot, and the caller
// draws the row itself. Some thousands of groups are kept, a few MB; past 16384 the sheet starts
// afresh.
#include <QColor>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QList>
#include <QRawFont>
#include <QRectF>
#include <array>
#include <memory>
#include <utility>
#include <vector>

class QPainter;
class QWidget;

namespace tk86 {

class GlyphSheet {
public:
    GlyphSheet();
    ~GlyphSheet();
    GlyphSheet(const GlyphSheet&) = delete;
    GlyphSheet& operator=(const GlyphSheet&) = delete;

    // Draws the glyphs of one row of text, placed from origin, through painter in the painter's pen
    // colour over background, which the part drawn on must show: true when drawn, with that part (in
    // the painter's coordinates) in *drawn; false, nothing drawn, when the sheet cannot give what
    // drawing the glyphs would, or the part to draw on meets avoid.
    bool Draw(QPainter& painter, const QList<QGlyphRun>& runs, QPointF origin, const QColor& background,
              const QRect& avoid, QRect* drawn);

private:
    // A group's pixels where they differ from the background, and where they go from the pixel its
    // first glyph's origin falls in. Empty for glyphs that draw nothing; unusable when drawing them
    // reached past the room given to them.
    struct Tile {
        QImage pixels;
        QPoint offset;
        QSize size{0, 0}; // of pixels
        bool usable = true;
    };
    // A group of glyphs: which, where from the pixel the first one's origin falls in (in 64ths of a
    // pixel, as they are drawn), in which font and colours on what kind of image.
    static constexpr int MostGrouped = 6;
    struct Style {
        int font = 0; // by its place in fonts_
        QRgb text = 0, background = 0;
        QImage::Format format = QImage::Format_Invalid;
        bool operator==(const Style&) const = default;
    };
    struct Key {
        quint32 style = 0; // by its place in styles_
        quint32 count = 0;
        std::array<quint32, MostGrouped> glyphs{};
        std::array<qint16, MostGrouped> x64{}, y64{};
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed);
    // Where a glyph is drawn from, at each 64th of a pixel along one way: as at which 64th (the
    // first of those drawn alike) and whether a pixel on. Qt draws glyphs at a few fractions of a
    // pixel only; known, a group is kept once for all the places drawn alike.
    struct Phases {
        std::array<quint8, 64> at{};
        std::array<quint8, 64> carry{};
    };
    // What is known of a glyph: what its font says it covers, and where it is drawn from (once
    // learnt).
    struct Glyph {
        QRectF bounds;
        bool learnt = false;
        Phases x, y;
    };

    // Where a glyph at v (in 64ths of a pixel) is drawn from.
    static qint64 DrawnAt(qint64 v, const Phases& phases);
    int StyleIndex(const Style& style);
    int FontIndex(const QRawFont& font);
    // The glyph of font, with what its font says it covers.
    Glyph& GlyphOf(int font, quint32 glyph);
    // Finds out where a glyph is drawn from, drawing it at each fraction of a pixel.
    void Learn(Glyph& learnt, int font, quint32 glyph, const Style& style);
    // Draws groups not yet kept, all of one row, at once.
    void Make(const std::vector<Key>& wanted);

    QList<QRawFont> fonts_;
    QList<Style> styles_;
    QHash<quint64, Glyph> glyphs_;                        // by font and glyph
    std::array<std::pair<quint64, Glyph*>, 64> recent_{}; // glyphs_ met lately
    QHash<Key, Tile> tiles_;         // each group, by its glyphs, place, font and colours
    QImage row_;                     // the row put together, reused
    std::unique_ptr<QWidget> stage_; // draws the glyphs as the box does, being a widget too
};

} // namespace tk86
