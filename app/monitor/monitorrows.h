// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the monitor's lines wrap into rows at the box's width. Only the first row of each line is
// kept, so the scroll bar spans the whole log while text is laid out only for the lines on screen.
// A line whose glyphs plainly fit is counted as one row without laying it out.
#include "app/monitor/monitorlog.h"
#include "app/monitor/offsetcolumn.h"

#include <QFont>
#include <QTextLayout>
#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

namespace tk86 {

class MonitorRows {
public:
    MonitorRows();

    // True when the font or the width changed; the rows must then be rebuilt.
    bool SetFormat(const QFont& font, qreal width);
    void Rebuild(const MonitorLog& log);
    void Update(const MonitorLog& log, MonitorLog::LineChange change);

    int Total() const { return static_cast<int>(firstRow_.Back()); }
    int FirstRow(int line) const { return static_cast<int>(firstRow_.At(static_cast<std::size_t>(line))); }
    int RowsOf(int line) const { return FirstRow(line + 1) - FirstRow(line); }
    int LineOfRow(int row) const;
    qreal RowHeight() const { return rowHeight_; }
    const QFont& Font() const { return font_; }

    // The sum of the advances of a line that plainly fits on one row, or -1 when it may not fit or
    // holds characters whose width depends on their neighbours.
    qreal PlainWidth(QStringView line) const;

    // A line laid out in rows RowHeight() apart, the first at y = 0; the preedit text of an input
    // method is shown at preeditAt when given.
    std::unique_ptr<QTextLayout> Layout(QStringView text, int preeditAt = -1,
                                        const QString& preedit = {}) const;

private:
    int Count(QStringView line) const;
    float Advance(char16_t c) const;

    QFont font_;
    qreal width_ = 0;
    qreal rowHeight_ = 1;
    OffsetColumn firstRow_; // the first row of each line, then the total
    // Advances of single characters; a negative entry marks one whose width depends on its
    // neighbours or on the position (tabs, controls, surrogates), which is always laid out.
    mutable std::array<float, 128> ascii_{};
    mutable std::unordered_map<char16_t, float> other_;
};

} // namespace tk86
