// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/monitor/glyphsheet.h"

#include <QGlyphRun>
#include <QPaintEngine>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace tk86 {

namespace {
// Glyphs whose outlines come this close (in pixels) are drawn together: antialiasing spreads a glyph
// a pixel or so past its outline.
constexpr qreal Spread = 1;
// Room around each group where it is drawn, past what its font says it covers.
constexpr int Pad = 4;
// Groups drawn at once are laid side by side up to this width, then in a new band below.
constexpr int StageWidth = 2048;
// Past this many groups kept (the 256 bytes at the few fractions of a pixel a row puts them at, in a
// few colours) the sheet starts afresh.
constexpr qsizetype MostTiles = 16384;

// Glyphs to draw on the stage, from a point in the stage.
struct Run {
    QRawFont font;
    QList<quint32> glyphs;
    QList<QPointF> positions;
    QPointF at;
};

// A widget never shown: the glyphs are drawn by a painter on a widget, as the box's are, so that they
// get the same antialiasing (a painter on a plain image gets none across the colours).
class Stage : public QWidget {
public:
    std::vector<Run> runs;
    QColor text;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(text);
        for (const Run& r : runs) {
            QGlyphRun run;
            run.setRawFont(r.font);
            run.setGlyphIndexes(r.glyphs);
            run.setPositions(r.positions);
            painter.drawGlyphRun(r.at, run);
        }
    }
};

bool IsWhole(qreal v) {
    return v == std::floor(v);
}

// The bounds of the pixels of image within area that differ from background (null when none).
QRect Ink(const QImage& image, const QRect& area, QRgb background) {
    int left = area.right() + 1, right = area.left() - 1, top = area.bottom() + 1, bottom = area.top() - 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            if (line[x] == background) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return left > right ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

GlyphSheet::GlyphSheet() = default;
GlyphSheet::~GlyphSheet() = default;

size_t qHash(const GlyphSheet::Key& key, size_t seed) {
    const auto n = static_cast<qsizetype>(key.count);
    seed = qHashMulti(seed, key.style, key.count);
    seed = qHashRange(key.glyphs.begin(), key.glyphs.begin() + n, seed);
    seed = qHashRange(key.x64.begin(), key.x64.begin() + n, seed);
    return qHashRange(key.y64.begin(), key.y64.begin() + n, seed);
}

int GlyphSheet::StyleIndex(const Style& style) {
    const qsizetype at = styles_.indexOf(style);
    if (at >= 0) return static_cast<int>(at);
    styles_.append(style);
    return static_cast<int>(styles_.size() - 1);
}

int GlyphSheet::FontIndex(const QRawFont& font) {
    const qsizetype at = fonts_.indexOf(font);
    if (at >= 0) return static_cast<int>(at);
    fonts_.append(font);
    return static_cast<int>(fonts_.size() - 1);
}

const GlyphSheet::Glyph& GlyphSheet::GlyphOf(int font, quint32 glyph, const Style& style) {
    const quint64 key = (quint64{static_cast<quint32>(font)} << 32) | glyph;
    if (const auto it = glyphs_.constFind(key); it != glyphs_.cend()) return *it;
    Glyph& learnt = *glyphs_.insert(key, Glyph());
    learnt.bounds = fonts_[font].boundingRect(glyph);
    for (Phases* p : {&learnt.x, &learnt.y})
        for (quint8 f = 0; f < 64; ++f)
            p->at[f] = f;
    const QRectF& bounds = learnt.bounds;
    if (bounds.width() <= 0 || bounds.height() <= 0) return learnt; // draws nothing
    // The glyph at each 64th of a pixel across, then down, each in a slot of its own.
    const int left = static_cast<int>(std::floor(bounds.left())) - Pad;
    const int top = static_cast<int>(std::floor(bounds.top())) - Pad;
    const QSize slot(static_cast<int>(std::ceil(bounds.right())) + Pad + 2 - left,
                     static_cast<int>(std::ceil(bounds.bottom())) + Pad + 2 - top);
    if (slot.width() > 256 || slot.height() > 256) return learnt; // kept at each 64th, if ever
    if (!stage_) stage_ = std::make_unique<Stage>();
    auto* stage = static_cast<Stage*>(stage_.get());
    stage->runs.clear();
    for (int way = 0; way < 2; ++way)
        for (int f = 0; f < 64; ++f)
            stage->runs.push_back({fonts_[font],
                                   {glyph},
                                   {way == 0 ? QPointF(f / 64.0, 0) : QPointF(0, f / 64.0)},
                                   QPointF(f * slot.width() - left, way * slot.height() - top)});
    QImage sheet(slot.width() * 64, slot.height() * 2, style.format);
    sheet.fill(QColor::fromRgba(style.background));
    stage->text = QColor::fromRgba(style.text);
    stage->resize(sheet.size());
    stage->render(&sheet, QPoint(), QRegion(), QWidget::RenderFlags());
    stage->runs.clear();
    const QRgb base = qPremultiply(style.background);
    // Drawn alike: the same pixels, or the same a pixel on.
    const auto alike = [&](int way, int f, int r, int carry) {
        const int dx = way == 0 ? carry : 0, dy = way == 1 ? carry : 0, band = way * slot.height();
        for (int y = 0; y < slot.height(); ++y) {
            const auto* mine =
                reinterpret_cast<const QRgb*>(sheet.constScanLine(band + y)) + f * slot.width();
            const auto* theirs =
                y >= dy ? reinterpret_cast<const QRgb*>(sheet.constScanLine(band + y - dy)) + r * slot.width()
                        : nullptr;
            for (int x = 0; x < slot.width(); ++x)
                if (mine[x] != (theirs && x >= dx ? theirs[x - dx] : base)) return false;
        }
        return true;
    };
    for (int way = 0; way < 2; ++way) {
        Phases& p = way == 0 ? learnt.x : learnt.y;
        for (int f = 1; f < 64; ++f)
            for (int r = 0; r < f; ++r) {
                if (p.at[r] != r || p.carry[r] != 0) continue; // not the first of its kind
                const int carry = alike(way, f, r, 0) ? 0 : alike(way, f, r, 1) ? 1 : -1;
                if (carry < 0) continue;
                p.at[f] = static_cast<quint8>(r);
                p.carry[f] = static_cast<quint8>(carry);
                break;
            }
    }
    return learnt;
}

bool GlyphSheet::Draw(QPainter& painter, const QList<QGlyphRun>& runs, QPointF origin,
                      const QColor& background, const QRect& avoid, QRect* drawn) {
    // Copied pixels are the drawn ones only on a plain 32-bit image, unscaled, at whole pixels, with
    // an opaque pen drawing over what is there.
    QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster) return false;
    QPaintDevice* device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image) return false;
    const auto* target = static_cast<const QImage*>(device);
    const QImage::Format format = target->format();
    if ((format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_RGB32) ||
        target->devicePixelRatio() != 1)
        return false;
    const QTransform transform = painter.deviceTransform();
    if (transform.type() > QTransform::TxTranslate || !IsWhole(transform.dx()) || !IsWhole(transform.dy()))
        return false;
    const QPen& pen = painter.pen();
    if (painter.opacity() != 1 || painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
        pen.style() == Qt::NoPen || pen.brush().style() != Qt::SolidPattern || background.alpha() != 255)
        return false;
    const QRgb text = pen.color().rgba(), base = background.rgba();

    // The row's glyphs in groups, each group where the pixel its first glyph falls in is. Glyphs
    // that cover nothing draw nothing.
    struct Place {
        Key key;
        QPoint at;
    };
    std::vector<Place> places;
    QList<Wanted> wanted;
    for (const QGlyphRun& run : runs) {
        if (run.overline() || run.underline() || run.strikeOut() || run.isRightToLeft()) return false;
        const int font = FontIndex(run.rawFont());
        const int runStyle = StyleIndex({font, text, base, format});
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        Wanted group;
        QPoint pixel;
        QRectF reach; // where the group's glyphs may colour pixels, on the device
        const auto close = [&] {
            if (group.key.count == 0) return;
            places.push_back({group.key, pixel});
            if (!tiles_.contains(group.key) &&
                std::none_of(wanted.begin(), wanted.end(),
                             [&](const Wanted& w) { return w.key == group.key; }))
                wanted.append(group);
            group = Wanted();
        };
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            const Glyph& known = GlyphOf(font, glyphs[i], styles_[runStyle]);
            const QRectF outline = known.bounds;
            if (outline.width() <= 0 || outline.height() <= 0) continue;
            const QPointF at(transform.dx() + origin.x() + positions[i].x(),
                             transform.dy() + origin.y() + positions[i].y());
            // Positions are kept in 64ths of a pixel when drawn: anything finer is not what it seems.
            const qreal x64 = at.x() * 64, y64 = at.y() * 64;
            if (!IsWhole(x64) || !IsWhole(y64) || std::abs(x64) > 1e9 || std::abs(y64) > 1e9) return false;
            // Where the glyph is drawn from, as the first of the places drawn alike.
            const auto drawnAt = [](qreal v64, const Phases& p) {
                const auto v = static_cast<qint64>(v64);
                const qint64 whole = v >= 0 ? v / 64 : -((-v + 63) / 64);
                const auto f = static_cast<int>(v - whole * 64);
                return (whole + p.carry[f]) * 64 + p.at[f];
            };
            const qint64 x = drawnAt(x64, known.x), y = drawnAt(y64, known.y);
            const QRectF near = outline.translated(at).adjusted(-Spread, -Spread, Spread, Spread);
            if (group.key.count == 0 || !near.intersects(reach)) {
                close();
                pixel = QPoint(static_cast<int>(x >= 0 ? x / 64 : -((-x + 63) / 64)),
                               static_cast<int>(y >= 0 ? y / 64 : -((-y + 63) / 64)));
                group.key.style = static_cast<quint32>(runStyle);
                reach = QRectF();
            } else if (group.key.count == MostGrouped) {
                return false;
            }
            const qint64 fromX = x - qint64{pixel.x()} * 64, fromY = y - qint64{pixel.y()} * 64;
            if (std::abs(fromX) > 30000 || std::abs(fromY) > 30000) return false;
            const quint32 n = group.key.count++;
            group.key.glyphs[n] = glyphs[i];
            group.key.x64[n] = static_cast<qint16>(fromX);
            group.key.y64[n] = static_cast<qint16>(fromY);
            const QPointF from(fromX / 64.0, fromY / 64.0);
            group.positions.append(from);
            group.bounds |= outline.translated(from);
            reach |= near;
        }
        close();
    }
    if (!wanted.isEmpty()) {
        if (tiles_.size() + wanted.size() > MostTiles) tiles_.clear();
        Make(wanted);
    }

    // Where each group's pixels go. Groups whose pixels may meet are the layout's to draw: where two
    // groups colour the same pixel each blends over the other, which a copy cannot give.
    const QRgb baseInImage = qPremultiply(base); // opaque: the same either way
    std::vector<std::pair<const Tile*, QRect>> put;
    put.reserve(places.size());
    QRect box;
    int right = std::numeric_limits<int>::min();
    for (const Place& place : places) {
        const auto it = tiles_.constFind(place.key);
        if (it == tiles_.cend() || !it->usable) return false;
        if (it->pixels.isNull()) continue;
        const QRect area(place.at + it->offset, it->pixels.size());
        if (area.left() <= right && std::any_of(put.begin(), put.end(), [&](const auto& other) {
                return other.second.intersects(area);
            }))
            return false;
        right = std::max(right, area.right());
        box |= area;
        put.emplace_back(&*it, area);
    }
    const QPoint shift(static_cast<int>(transform.dx()), static_cast<int>(transform.dy()));
    if (avoid.intersects(box.translated(-shift))) return false;
    *drawn = box.translated(-shift);
    if (put.empty()) return true;

    if (row_.format() != format || row_.width() < box.width() || row_.height() < box.height())
        row_ = QImage(std::max(box.width(), row_.width()), std::max(box.height(), row_.height()), format);
    for (int y = 0; y < box.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(row_.scanLine(y));
        std::fill(line, line + box.width(), baseInImage);
    }
    for (const auto& [tile, area] : put)
        for (int y = 0; y < area.height(); ++y)
            std::memcpy(row_.scanLine(area.top() - box.top() + y) + (area.left() - box.left()) * sizeof(QRgb),
                        tile->pixels.constScanLine(y), static_cast<std::size_t>(area.width()) * sizeof(QRgb));
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(drawn->topLeft(), row_, QRect(QPoint(), box.size()));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    return true;
}

void GlyphSheet::Make(const QList<Wanted>& wanted) {
    // The groups drawn at once are all of one row: the same colours, the same kind of image.
    const Style& style = styles_[static_cast<qsizetype>(wanted.first().key.style)];
    const QRgb text = style.text, background = style.background;
    const QImage::Format format = style.format;
    if (!stage_) stage_ = std::make_unique<Stage>();
    auto* stage = static_cast<Stage*>(stage_.get());
    // Each group gets a slot of what its font says it covers and some room around; the groups are
    // drawn side by side, in bands.
    struct Slot {
        QRect area;
        QPoint pixel; // the pixel the group's first glyph's origin falls in
    };
    std::vector<Slot> room;
    room.reserve(static_cast<std::size_t>(wanted.size()));
    stage->runs.clear();
    int x = 0, y = 0, band = 0, width = 0;
    for (const Wanted& w : wanted) {
        const int left = static_cast<int>(std::floor(w.bounds.left())) - Pad;
        const int top = static_cast<int>(std::floor(w.bounds.top())) - Pad;
        const QSize size(static_cast<int>(std::ceil(w.bounds.right())) + Pad + 1 - left,
                         static_cast<int>(std::ceil(w.bounds.bottom())) + Pad + 1 - top);
        if (x > 0 && x + size.width() > StageWidth) {
            x = 0;
            y += band;
            band = 0;
        }
        const QPoint pixel(x - left, y - top);
        room.push_back({QRect(QPoint(x, y), size), pixel});
        const Style& own = styles_[static_cast<qsizetype>(w.key.style)];
        stage->runs.push_back({fonts_[own.font],
                               QList<quint32>(w.key.glyphs.begin(), w.key.glyphs.begin() + w.key.count),
                               w.positions, QPointF(pixel)});
        x += size.width();
        band = std::max(band, size.height());
        width = std::max(width, x);
    }
    const QSize stageSize(width, y + band);
    QImage sheet(stageSize, format);
    sheet.fill(QColor::fromRgba(background));
    stage->text = QColor::fromRgba(text);
    stage->resize(stageSize);
    stage->render(&sheet, QPoint(), QRegion(), QWidget::RenderFlags());
    stage->runs.clear();

    const QRgb base = qPremultiply(background);
    for (std::size_t i = 0; i < room.size(); ++i) {
        const Slot& slot = room[i];
        const QRect ink = Ink(sheet, slot.area, base);
        Tile tile;
        if (!ink.isNull()) {
            // Glyphs reaching the edge of their slot may reach further: not known whole, not used.
            tile.usable = slot.area.adjusted(1, 1, -1, -1).contains(ink);
            tile.pixels = sheet.copy(ink);
            tile.offset = ink.topLeft() - slot.pixel;
        }
        tiles_.insert(wanted[static_cast<qsizetype>(i)].key, tile);
    }
}

} // namespace tk86
