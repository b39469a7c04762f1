// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The glyphs of a line of the monitor that fits on one row, placed as Qt's layout of the line places
// them, without laying each line out anew:
// - hex lines ("01 03 FA", the frames): each of those characters is one glyph of the font, placed from
//   the one before by a step that depends on the two of them alone (its advance, kerned). That is
//   taken from Qt's own layout of every sequence of three of those characters, once a font, apart for
//   lines of digits alone (a font may draw digits otherwise beside Latin letters); in a font where any
//   of them shapes otherwise (ligatures, steps that depend on more than two, a glyph from another
//   font) hex lines are laid out like any other;
// - other short lines (the headings "接收: " and "发送: " come again and again): the glyphs of the
//   last few hundred, by their text.
// All of it is for one font: another font starts afresh.
#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QRawFont>
#include <QString>
#include <array>
#include <optional>

namespace tk86 {

class RowGlyphs {
public:
    // The glyphs of line, one row of text in font, from the layout's origin; layOut() lays the line
    // out when that is the way to them, and gives their glyph runs.
    template <class LayOut> QList<QGlyphRun> Of(const QFont& font, const QString& line, LayOut&& layOut) {
        if (font != font_) Reset(font);
        if (std::optional<QGlyphRun> hex = Hex(line)) return {*hex};
        if (line.size() > MostRemembered) return layOut();
        auto it = recent_.constFind(line);
        if (it != recent_.cend()) return *it;
        if (recent_.size() >= MostLines) recent_.clear();
        return *recent_.insert(line, layOut());
    }

    // The characters of hex lines.
    static constexpr char16_t Alphabet[] = u"0123456789ABCDEF ";

private:
    static constexpr int Size = std::size(Alphabet) - 1;
    // Lines remembered: at most this many, of at most this many characters.
    static constexpr qsizetype MostLines = 256;
    static constexpr qsizetype MostRemembered = 64;

    // How the characters of hex lines are shaped: each one's glyph, and the step from each to the
    // next, by their places in the alphabet.
    struct Table {
        bool learnt = false;
        bool usable = false;
        QRawFont font;
        qreal baseline = 0;
        std::array<quint32, Size> glyph{};
        std::array<std::array<qreal, Size>, Size> step{};
    };

    void Reset(const QFont& font);
    std::optional<QGlyphRun> Hex(QStringView line);
    void Learn(Table& table, QStringView alphabet);
    static int Letter(QChar c); // the place in the alphabet, or -1

    QFont font_;
    QHash<QString, QList<QGlyphRun>> recent_;
    std::array<Table, 2> tables_; // for lines of digits and spaces alone, and for those with letters
};

} // namespace tk86
