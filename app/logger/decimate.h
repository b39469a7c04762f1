// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Thinning a long series for the chart: per pixel column the lowest and the highest value, in the
// order they came, so a day of points draws as fast as a screenful and no peak is lost. Pure C++.
#include <cstdint>
#include <span>
#include <vector>

namespace tk86::logger {

struct PlotPoint {
    double x = 0;
    double y = 0;
    bool operator==(const PlotPoint&) const = default;
};

// The polylines to draw for the points (xs ascending; a NaN in ys is a gap: a fault or a missed
// reply) that lie in [x0, x1], split into `columns` columns. A column holding only gaps breaks the
// line; a column holding no point at all does not (points sparser than columns stay joined).
std::vector<std::vector<PlotPoint>> Decimate(std::span<const double> xs, std::span<const float> ys, double x0,
                                             double x1, int columns);

} // namespace tk86::logger
