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
#include <map>
#include <type_traits>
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

qint64 FloorDiv(qint64 v, qint64 by) {
    return v >= 0 ? v / by : -((-v + by - 1) / by);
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
    // All of it: the places past count are zero.
    static_assert(std::has_unique_object_representations_v<GlyphSheet::Key>);
    return qHashBits(&key, sizeof key, seed);
}

qint64 GlyphSheet::DrawnAt(qint64 v, const Phases& phases) {
    const qint64 whole = FloorDiv(v, 64);
    const auto f = static_cast<std::size_t>(v - whole * 64);
    return (whole + phases.carry[f]) * 64 + phases.at[f];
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

GlyphSheet::Glyph& GlyphSheet::GlyphOf(int font, quint32 glyph) {
    const quint64 key = (quint64{static_cast<quint32>(font)} << 32) | glyph;
    auto& recent = recent_[(glyph ^ (static_cast<quint32>(font) * 97)) % recent_.size()];
    if (recent.second && recent.first == key) return *recent.second;
    auto it = glyphs_.find(key);
    if (it == glyphs_.end()) {
        recent_.fill({}); // the glyphs kept may move as one more comes
        it = glyphs_.insert(key, Glyph());
        it->bounds = fonts_[font].boundingRect(glyph);
        for (Phases* p : {&it->x, &it->y})
            for (quint8 f = 0; f < 64; ++f)
                p->at[f] = f;
    }
    recent = {key, &*it};
    return *it;
}

void GlyphSheet::Learn(Glyph& learnt, int font, quint32 glyph, const Style& style) {
    learnt.learnt = true;
    const QRectF& bounds = learnt.bounds;
    if (bounds.width() <= 0 || bounds.height() <= 0) return; // draws nothing
    // The glyph at each 64th of a pixel across, then down, each in a slot of its own.
    const int left = static_cast<int>(std::floor(bounds.left())) - Pad;
    const int top = static_cast<int>(std::floor(bounds.top())) - Pad;
    const QSize slot(static_cast<int>(std::ceil(bounds.right())) + Pad + 2 - left,
                     static_cast<int>(std::ceil(bounds.bottom())) + Pad + 2 - top);
    if (slot.width() > 256 || slot.height() > 256) return; // kept at each 64th, if ever
    if (!stage_) stage_ = std::make_unique<Stage>();
    auto* stage = static_cast<Stage*>(stage_.get());
    Run run{fonts_[font], {}, {}, {}};
    for (int way = 0; way < 2; ++way)
        for (int f = 0; f < 64; ++f) {
            run.glyphs.append(glyph);
            run.positions.append(QPointF(f * slot.width() - left, way * slot.height() - top) +
                                 (way == 0 ? QPointF(f / 64.0, 0) : QPointF(0, f / 64.0)));
        }
    stage->runs.assign(1, run);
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
        const Tile* tile; // null until drawn
    };
    std::vector<Place> places;
    std::vector<Key> wanted;
    for (const QGlyphRun& run : runs) {
        if (run.overline() || run.underline() || run.strikeOut() || run.isRightToLeft()) return false;
        const int font = FontIndex(run.rawFont());
        const int runStyle = StyleIndex({font, text, base, format});
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        // The groups first, from what the glyphs cover: a row whose glyphs touch in runs too long to
        // keep is given up before any glyph is found out further.
        struct At {
            quint32 glyph;
            Glyph* known;
            qint64 x64, y64;
            bool starts; // a group
        };
        std::vector<At> row;
        row.reserve(static_cast<std::size_t>(glyphs.size()));
        qreal reach = 0; // how far right the group's glyphs may colour pixels, on the device
        quint32 grouped = 0;
        const qsizetype knownBefore = glyphs_.size();
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            Glyph& known = GlyphOf(font, glyphs[i]);
            const QRectF bounds = known.bounds;
            if (bounds.width() <= 0 || bounds.height() <= 0) continue;
            const qreal atX = transform.dx() + origin.x() + positions[i].x();
            const qreal atY = transform.dy() + origin.y() + positions[i].y();
            // Positions are kept in 64ths of a pixel when drawn: anything finer is not what it seems.
            const qreal x64 = atX * 64, y64 = atY * 64;
            if (!IsWhole(x64) || !IsWhole(y64) || std::abs(x64) > 1e9 || std::abs(y64) > 1e9) return false;
            const qreal left = atX + bounds.left() - Spread, right = atX + bounds.right() + Spread;
            const bool starts = row.empty() || left > reach;
            grouped = starts ? 1 : grouped + 1;
            if (grouped > MostGrouped) return false;
            reach = starts ? right : std::max(reach, right);
            row.push_back({glyphs[i], &known, static_cast<qint64>(x64), static_cast<qint64>(y64), starts});
        }
        if (glyphs_.size() != knownBefore) // the glyphs kept have moved as more came
            for (At& at : row)
                at.known = &GlyphOf(font, at.glyph);
        // Then each group, where it is drawn from.
        Key group;
        QPoint pixel;
        const auto close = [&] {
            if (group.count == 0) return;
            const auto it = tiles_.constFind(group);
            places.push_back({group, pixel, it == tiles_.cend() ? nullptr : &*it});
            if (!places.back().tile && std::find(wanted.begin(), wanted.end(), group) == wanted.end())
                wanted.push_back(group);
            group = Key();
        };
        for (const At& at : row) {
            const Glyph& known = *at.known;
            if (!known.learnt) Learn(*at.known, font, at.glyph, styles_[runStyle]);
            const qint64 x = DrawnAt(at.x64, known.x), y = DrawnAt(at.y64, known.y);
            if (at.starts) {
                close();
                pixel = QPoint(static_cast<int>(FloorDiv(x, 64)), static_cast<int>(FloorDiv(y, 64)));
                group.style = static_cast<quint32>(runStyle);
            }
            const qint64 fromX = x - qint64{pixel.x()} * 64, fromY = y - qint64{pixel.y()} * 64;
            if (std::abs(fromX) > 30000 || std::abs(fromY) > 30000) return false;
            const quint32 n = group.count++;
            group.glyphs[n] = at.glyph;
            group.x64[n] = static_cast<qint16>(fromX);
            group.y64[n] = static_cast<qint16>(fromY);
        }
        close();
    }
    if (!wanted.empty()) {
        if (tiles_.size() + static_cast<qsizetype>(wanted.size()) > MostTiles) tiles_.clear();
        Make(wanted);
        for (Place& place : places) // the sheet has grown: where the groups are kept has moved
            place.tile = &*tiles_.constFind(place.key);
    }

    // Where each group's pixels go. Groups whose pixels may meet are the layout's to draw: where two
    // groups colour the same pixel each blends over the other, which a copy cannot give.
    std::vector<std::pair<const Tile*, QRect>> put;
    put.reserve(places.size());
    QRect box;
    int right = std::numeric_limits<int>::min();
    for (const Place& place : places) {
        const Tile* tile = place.tile;
        if (!tile->usable) return false;
        if (tile->size.isEmpty()) continue;
        const QRect area(place.at + tile->offset, tile->size);
        if (area.left() <= right && std::any_of(put.begin(), put.end(), [&](const auto& other) {
                return other.second.intersects(area);
            }))
            return false;
        right = std::max(right, area.right());
        box |= area;
        put.emplace_back(tile, area);
    }
    const QPoint shift(static_cast<int>(transform.dx()), static_cast<int>(transform.dy()));
    if (avoid.intersects(box.translated(-shift))) return false;
    *drawn = box.translated(-shift);
    if (put.empty()) return true;

    // The row over the background, the background in its first line copied to the others.
    if (row_.format() != format || row_.width() < box.width() || row_.height() < box.height())
        row_ = QImage(std::max(box.width(), row_.width()), std::max(box.height(), row_.height()), format);
    uchar* const rows = row_.bits();
    const qsizetype stride = row_.bytesPerLine();
    std::fill_n(reinterpret_cast<QRgb*>(rows), box.width(), qPremultiply(base)); // opaque: as it is
    for (int y = 1; y < box.height(); ++y)
        std::memcpy(rows + y * stride, rows, static_cast<std::size_t>(box.width()) * sizeof(QRgb));
    for (const auto& [tile, area] : put) {
        uchar* to =
            rows + (area.top() - box.top()) * stride + (area.left() - box.left()) * qsizetype{sizeof(QRgb)};
        const uchar* from = tile->pixels.constBits();
        const qsizetype tileStride = tile->pixels.bytesPerLine();
        for (int y = 0; y < area.height(); ++y, to += stride, from += tileStride)
            std::memcpy(to, from, static_cast<std::size_t>(area.width()) * sizeof(QRgb));
    }
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(drawn->topLeft(), row_, QRect(QPoint(), box.size()));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    return true;
}

void GlyphSheet::Make(const std::vector<Key>& wanted) {
    // The groups drawn at once are all of one row: the same colours, the same kind of image.
    const Style& style = styles_[static_cast<qsizetype>(wanted.front().style)];
    if (!stage_) stage_ = std::make_unique<Stage>();
    auto* stage = static_cast<Stage*>(stage_.get());
    // Each group gets a slot of what its font says it covers and some room around; the groups are
    // drawn side by side, in bands.
    struct Slot {
        QRect area;
        QPoint pixel; // the pixel the group's first glyph's origin falls in
    };
    std::vector<Slot> room;
    room.reserve(wanted.size());
    // One run a font: the groups apart from each other, each group's glyphs in the row's order.
    std::map<int, Run> runs;
    int x = 0, y = 0, band = 0, width = 0;
    for (const Key& key : wanted) {
        const int font = styles_[static_cast<qsizetype>(key.style)].font;
        QRectF bounds;
        for (quint32 i = 0; i < key.count; ++i)
            bounds |= GlyphOf(font, key.glyphs[i]).bounds.translated(key.x64[i] / 64.0, key.y64[i] / 64.0);
        const int left = static_cast<int>(std::floor(bounds.left())) - Pad;
        const int top = static_cast<int>(std::floor(bounds.top())) - Pad;
        const QSize size(static_cast<int>(std::ceil(bounds.right())) + Pad + 1 - left,
                         static_cast<int>(std::ceil(bounds.bottom())) + Pad + 1 - top);
        if (x > 0 && x + size.width() > StageWidth) {
            x = 0;
            y += band;
            band = 0;
        }
        const QPoint pixel(x - left, y - top);
        room.push_back({QRect(QPoint(x, y), size), pixel});
        Run& run = runs.try_emplace(font, Run{fonts_[font], {}, {}, {}}).first->second;
        for (quint32 i = 0; i < key.count; ++i) {
            run.glyphs.append(key.glyphs[i]);
            run.positions.append(QPointF(pixel) + QPointF(key.x64[i] / 64.0, key.y64[i] / 64.0));
        }
        x += size.width();
        band = std::max(band, size.height());
        width = std::max(width, x);
    }
    stage->runs.clear();
    for (auto& [font, run] : runs)
        stage->runs.push_back(std::move(run));
    const QSize stageSize(width, y + band);
    QImage sheet(stageSize, style.format);
    sheet.fill(QColor::fromRgba(style.background));
    stage->text = QColor::fromRgba(style.text);
    stage->resize(stageSize);
    stage->render(&sheet, QPoint(), QRegion(), QWidget::RenderFlags());
    stage->runs.clear();

    const QRgb base = qPremultiply(style.background);
    for (std::size_t i = 0; i < room.size(); ++i) {
        const Slot& slot = room[i];
        const QRect ink = Ink(sheet, slot.area, base);
        Tile tile;
        if (!ink.isNull()) {
            // Glyphs reaching the edge of their slot may reach further: not known whole, not used.
            tile.usable = slot.area.adjusted(1, 1, -1, -1).contains(ink);
            tile.pixels = sheet.copy(ink);
            tile.offset = ink.topLeft() - slot.pixel;
            tile.size = ink.size();
        }
        tiles_.insert(wanted[i], tile);
    }
}

} // namespace tk86
