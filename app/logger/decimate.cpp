// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/logger/decimate.h"

#include <algorithm>
#include <cmath>

namespace tk86::logger {

namespace {

// Reduces a series to at most two points per pixel column, the lowest and the highest. One pass
// over the ascending xs gathers the current column in a Column; when the column number changes, or
// the points end, closeColumn adds those points to the current polyline or, if the column held
// only gaps, ends that polyline.
struct Column {
    bool any = false;   // a point fell here
    bool valid = false; // one of them had a value
    PlotPoint low, high;
};

void Flush(const Column& c, std::vector<PlotPoint>& line) {
    if (!c.valid) return;
    // The line runs from left to right, so the earlier extreme goes first. A column with a single
    // value has the same point as low and high and adds it once.
    const bool lowFirst = c.low.x <= c.high.x;
    line.push_back(lowFirst ? c.low : c.high);
    if (!(c.low == c.high)) line.push_back(lowFirst ? c.high : c.low);
}

} // namespace

std::vector<std::vector<PlotPoint>> Decimate(std::span<const double> xs, std::span<const float> ys, double x0,
                                             double x1, int columns) {
    std::vector<std::vector<PlotPoint>> lines;
    const std::size_t n = std::min(xs.size(), ys.size());
    if (n == 0 || columns <= 0 || !(x1 >= x0)) return lines;
    // With x1 equal to x0 the range has no width; 1.0 avoids dividing by zero and puts its points
    // in column 0.
    const double width = x1 > x0 ? (x1 - x0) / columns : 1.0;
    const auto begin = std::lower_bound(xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(n), x0);
    std::vector<PlotPoint> line;
    Column col;
    long current = -1;
    auto closeColumn = [&] {
        if (!col.any) return;
        if (col.valid) {
            Flush(col, line);
        } else if (!line.empty()) {
            lines.push_back(std::move(line));
            line.clear();
        }
        col = Column{};
    };
    for (auto it = begin; it != xs.begin() + static_cast<std::ptrdiff_t>(n); ++it) {
        const double x = *it;
        if (x > x1) break;
        const float y = ys[static_cast<std::size_t>(it - xs.begin())];
        // The right edge belongs to the last column: for 0 to 100 in 10 columns, x = 100 gives 10
        // and is held to 9.
        const long c = std::min<long>(columns - 1, static_cast<long>((x - x0) / width));
        if (c != current) {
            closeColumn();
            current = c;
        }
        col.any = true;
        if (std::isnan(y)) continue;
        const PlotPoint p{x, static_cast<double>(y)};
        if (!col.valid) {
            col.low = col.high = p;
            col.valid = true;
        } else {
            if (p.y < col.low.y) col.low = p;
            if (p.y > col.high.y) col.high = p;
        }
    }
    closeColumn();
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

} // namespace tk86::logger
