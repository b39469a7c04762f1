// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/monitor/monitorrows.h"

#include <QFontMetricsF>
#include <QTextOption>
#include <algorithm>

namespace tk86 {

namespace {
// Room left on a row before a line counts as plainly fitting: kerning and shaping move glyphs by far
// less than this, so such a line is one row whatever the layout does.
constexpr qreal FitSlack = 6;
// Unknown marks an advance not measured yet and never leaves Advance; Complex is a stored result.
// Both are negative, so neither can be taken for a real width of 0.
constexpr float Unknown = -2, Complex = -1;
} // namespace

MonitorRows::MonitorRows() {
    // One line of one row, matching the single empty line of a new MonitorLog.
    firstRow_.PushBack(0);
    firstRow_.PushBack(1);
    ascii_.fill(Unknown);
}

bool MonitorRows::SetFormat(const QFont& font, qreal width) {
    if (font == font_ && qFuzzyCompare(width, width_)) return false;
    font_ = font;
    width_ = width;
    rowHeight_ = std::max<qreal>(1, QFontMetricsF(font_).height());
    // Cached advances belong to the old font and would give wrong row counts with the new one.
    ascii_.fill(Unknown);
    other_.clear();
    return true;
}

void MonitorRows::Rebuild(const MonitorLog& log) {
    firstRow_.Reset(); // gives back what a longer text took
    firstRow_.PushBack(0);
    qint64 row = 0;
    for (int i = 0; i < log.LineCount(); ++i)
        firstRow_.PushBack(row += Count(log.Line(i)));
}

void MonitorRows::Update(const MonitorLog& log, MonitorLog::LineChange change) {
    const auto at = static_cast<std::size_t>(change.line);
    const int oldRows = FirstRow(change.line + change.removed) - FirstRow(change.line);
    std::vector<int> starts;
    starts.reserve(static_cast<std::size_t>(change.added));
    int row = FirstRow(change.line);
    for (int i = 0; i < change.added; ++i) {
        row += Count(log.Line(change.line + i));
        starts.push_back(row);
    }
    // The entries after the changed lines' own move by the change in rows.
    firstRow_.Erase(at + 1, at + 1 + static_cast<std::size_t>(change.removed));
    firstRow_.AddFrom(at + 1, (row - FirstRow(change.line)) - oldRows);
    firstRow_.Insert(at + 1, starts.size(), [&](std::size_t k) { return starts[k]; });
}

int MonitorRows::LineOfRow(int row) const {
    // The total, the last entry, ends the rows rather than starting one.
    const std::size_t after = std::min(firstRow_.UpperBound(row), firstRow_.Size() - 1);
    return std::max(0, static_cast<int>(after) - 1);
}

std::unique_ptr<QTextLayout> MonitorRows::Layout(QStringView text, int preeditAt,
                                                 const QString& preedit) const {
    auto layout = std::make_unique<QTextLayout>(text.toString(), font_);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    if (preeditAt >= 0 && !preedit.isEmpty()) layout->setPreeditArea(preeditAt, preedit);
    layout->beginLayout();
    for (int row = 0;; ++row) {
        QTextLine line = layout->createLine();
        if (!line.isValid()) break;
        // The width must be set before the next createLine, since it decides where this row ends
        // and the next begins.
        line.setLineWidth(width_);
        line.setPosition(QPointF(0, row * rowHeight_));
    }
    layout->endLayout();
    return layout;
}

int MonitorRows::Count(QStringView line) const {
    if (PlainWidth(line) >= 0) return 1;
    // A line takes up at least one row, even if its layout has none.
    return std::max(1, Layout(line)->lineCount());
}

qreal MonitorRows::PlainWidth(QStringView line) const {
    const qreal room = width_ - FitSlack;
    qreal sum = 0;
    for (const QChar c : line) {
        const float advance = Advance(c.unicode());
        if (advance < 0) return -1;
        sum += advance;
        // Stopping here keeps a very long line cheap: it is measured only up to one row's width.
        if (sum > room) return -1;
    }
    return sum;
}

float MonitorRows::Advance(char16_t c) const {
    float* slot = nullptr;
    if (c < ascii_.size()) {
        slot = &ascii_[c];
    } else {
        const auto it = other_.find(c);
        if (it != other_.end()) return it->second;
        slot = &other_[c];
        *slot = Unknown;
    }
    if (*slot != Unknown) return *slot;
    const QChar ch(c);
    const QChar::Category category = ch.category();
    // A character alone has no usable advance here: a mark sits on its neighbour, and a surrogate
    // is half a character.
    const bool complex = c < 0x20 || c == 0x7F || ch.isSurrogate() || category == QChar::Other_Format ||
                         category == QChar::Separator_Line || category == QChar::Separator_Paragraph ||
                         category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
                         category == QChar::Mark_Enclosing;
    *slot = complex ? Complex : static_cast<float>(QFontMetricsF(font_).horizontalAdvance(ch));
    return *slot;
}

} // namespace tk86
