// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/monitor/rowglyphs.h"

#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <functional>
#include <vector>

namespace tk86 {

namespace {
// Texts shaped at once, short of the length past which the layout shapes a text in parts of its own.
constexpr qsizetype Piece = 1024;

// A text holding every sequence of three of the alphabet's characters once (a de Bruijn sequence).
QString EveryThree(QStringView alphabet) {
    const int k = static_cast<int>(alphabet.size()), n = 3;
    std::vector<int> a(static_cast<std::size_t>(k * n), 0);
    QString out;
    const std::function<void(int, int)> step = [&](int t, int p) {
        if (t > n) {
            if (n % p == 0)
                for (int j = 1; j <= p; ++j)
                    out.append(alphabet[a[static_cast<std::size_t>(j)]]);
            return;
        }
        a[static_cast<std::size_t>(t)] = a[static_cast<std::size_t>(t - p)];
        step(t + 1, p);
        for (int j = a[static_cast<std::size_t>(t - p)] + 1; j < k; ++j) {
            a[static_cast<std::size_t>(t)] = j;
            step(t + 1, t);
        }
    };
    step(1, 1);
    out.append(out.left(n - 1)); // the sequences that wrap around
    return out;
}
} // namespace

void RowGlyphs::Reset(const QFont& font) {
    font_ = font;
    recent_.clear();
    for (Table& table : tables_)
        table = Table();
}

void RowGlyphs::Learn(Table& table, QStringView alphabet) {
    table.learnt = true;
    // In pieces that overlap by two, so that each holds its sequences whole: the layout shapes a long
    // text in parts of its own, with no kerning across them.
    const QString probe = EveryThree(alphabet);
    std::array<bool, Size> seen{};
    std::array<std::array<bool, Size>, Size> stepSeen{};
    for (qsizetype from = 0; from + 2 < probe.size(); from += Piece - 2) {
        const QString piece = probe.mid(from, Piece);
        QTextLayout layout(piece, font_);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        if (!line.isValid() || line.textLength() != piece.size()) return;
        const QList<QGlyphRun> runs = layout.glyphRuns();
        if (runs.size() != 1 || runs[0].isRightToLeft()) return;
        const QList<quint32> glyphs = runs[0].glyphIndexes();
        const QList<QPointF> positions = runs[0].positions();
        if (glyphs.size() != piece.size() || positions[0].x() != 0) return;
        if (from == 0) {
            table.font = runs[0].rawFont();
            table.baseline = positions[0].y();
        } else if (runs[0].rawFont() != table.font) {
            return;
        }
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            const int c = Letter(piece[i]);
            if (glyphs[i] == 0 || positions[i].y() != table.baseline) return;
            if (seen[c] && table.glyph[c] != glyphs[i]) return;
            table.glyph[c] = glyphs[i];
            seen[c] = true;
            if (i + 1 == glyphs.size()) continue;
            const int next = Letter(piece[i + 1]);
            const qreal step = positions[i + 1].x() - positions[i].x();
            if (stepSeen[c][next] && table.step[c][next] != step) return; // it depends on more than the two
            table.step[c][next] = step;
            stepSeen[c][next] = true;
        }
    }
    table.usable = true;
}

int RowGlyphs::Letter(QChar c) {
    static const std::array<qint8, 128> places = [] {
        std::array<qint8, 128> at;
        at.fill(-1);
        for (int i = 0; i < Size; ++i)
            at[Alphabet[i]] = static_cast<qint8>(i);
        return at;
    }();
    return c.unicode() < places.size() ? places[c.unicode()] : -1;
}

std::optional<QGlyphRun> RowGlyphs::Hex(QStringView line) {
    // Only lines of the alphabet, and not so long that the layout would shape them in parts.
    if (line.isEmpty() || line.size() >= Piece) return std::nullopt;
    bool letters = false;
    for (const QChar c : line) {
        const int letter = Letter(c);
        if (letter < 0) return std::nullopt;
        letters = letters || (letter >= 10 && letter < 16);
    }
    // Digits and spaces alone are shaped as no script in particular, with letters as Latin, and a
    // font may give its digits other glyphs in Latin text.
    Table& table = tables_[letters ? 1 : 0];
    if (!table.learnt) Learn(table, letters ? QStringView(Alphabet, Size) : QStringView(u"0123456789 "));
    if (!table.usable) return std::nullopt;
    QList<quint32> glyphs;
    QList<QPointF> positions;
    glyphs.reserve(line.size());
    positions.reserve(line.size());
    qreal x = 0;
    int before = -1;
    for (const QChar c : line) {
        const int letter = Letter(c);
        if (before >= 0) x += table.step[before][letter];
        glyphs.append(table.glyph[letter]);
        positions.append(QPointF(x, table.baseline));
        before = letter;
    }
    QGlyphRun run;
    run.setRawFont(table.font);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    return run;
}

} // namespace tk86
