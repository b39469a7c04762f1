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
constexpr float Unknown = -2, Complex = -1;
} // namespace

MonitorRows::MonitorRows() : firstRow_{0, 1} {
    ascii_.fill(Unknown);
}

bool MonitorRows::SetFormat(const QFont& font, qreal width) {
    if (font == font_ && qFuzzyCompare(width, width_)) return false;
    font_ = font;
    width_ = width;
    rowHeight_ = std::max<qreal>(1, QFontMetricsF(font_).height());
    ascii_.fill(Unknown);
    other_.clear();
    return true;
}

void MonitorRows::Rebuild(const MonitorLog& log) {
    std::vector<int>().swap(firstRow_); // gives back what a longer text took
    firstRow_.reserve(static_cast<std::size_t>(log.LineCount()) + 1);
    firstRow_.push_back(0);
    for (int i = 0; i < log.LineCount(); ++i)
        firstRow_.push_back(firstRow_.back() + Count(log.Line(i)));
}

void MonitorRows::Update(const MonitorLog& log, MonitorLog::LineChange change) {
    const auto at = static_cast<std::size_t>(change.line);
    const int oldRows = firstRow_[at + static_cast<std::size_t>(change.removed)] - firstRow_[at];
    std::vector<int> starts;
    starts.reserve(static_cast<std::size_t>(change.added));
    int row = firstRow_[at];
    for (int i = 0; i < change.added; ++i) {
        row += Count(log.Line(change.line + i));
        starts.push_back(row);
    }
    const int delta = (row - firstRow_[at]) - oldRows;
    // The entries after the changed lines' own move by the change in rows.
    const auto first = firstRow_.begin() + static_cast<std::ptrdiff_t>(at) + 1;
    const auto tail = firstRow_.erase(first, first + change.removed);
    const auto after = firstRow_.insert(tail, starts.begin(), starts.end()) + change.added;
    if (delta != 0)
        for (auto it = after; it != firstRow_.end(); ++it)
            *it += delta;
}

int MonitorRows::LineOfRow(int row) const {
    const auto it = std::upper_bound(firstRow_.begin(), firstRow_.end() - 1, row);
    return std::max(0, static_cast<int>(it - firstRow_.begin()) - 1);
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
        line.setLineWidth(width_);
        line.setPosition(QPointF(0, row * rowHeight_));
    }
    layout->endLayout();
    return layout;
}

int MonitorRows::Count(QStringView line) const {
    if (PlainlyFits(line)) return 1;
    return std::max(1, Layout(line)->lineCount());
}

bool MonitorRows::PlainlyFits(QStringView line) const {
    const qreal room = width_ - FitSlack;
    qreal sum = 0;
    for (const QChar c : line) {
        const float advance = Advance(c.unicode());
        if (advance < 0) return false;
        sum += advance;
        if (sum > room) return false;
    }
    return true;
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
    const bool complex = c < 0x20 || c == 0x7F || ch.isSurrogate() || category == QChar::Other_Format ||
                         category == QChar::Separator_Line || category == QChar::Separator_Paragraph ||
                         category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
                         category == QChar::Mark_Enclosing;
    *slot = complex ? Complex : static_cast<float>(QFontMetricsF(font_).horizontalAdvance(ch));
    return *slot;
}

} // namespace tk86
