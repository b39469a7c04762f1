// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The trend chart's arithmetic, free of Qt: the axes' ranges, where their ticks go, and the mapping
// of axis units to pixels. The widget (trendchart.h) only measures text and paints.
#include "app/logger/decimate.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tk86::logger {

// The shortest time span the chart shows: a few points still get a readable axis.
constexpr double MinSpanMs = 10000;

struct Span {
    double from = 0;
    double to = 0;
    bool operator==(const Span&) const = default;
};

// A value axis on round values: from and to are multiples of step, and step is 1, 2 or 5 × 10^n.
struct ValueTicks {
    double from = 0;
    double to = 0;
    double step = 1;
    bool operator==(const ValueTicks&) const = default;
};

// The time span for points from first to last (ms): at least MinSpanMs, starting at the first.
Span TimeSpan(double first, double last);

// The value span for data from lo to hi, padded on both sides by 5 % of its height, at least 0.5 °C,
// so a line never runs along the plot's edge. No data (lo > hi or NaN) shows 0 to 50 °C.
Span PaddedValues(double lo, double hi);

// Round ticks covering the span with at most maxTicks ticks (at least 3, as a span across a round
// value needs): the smallest step of 1, 2 or 5 × 10^n that fits. The result always contains the span.
ValueTicks NiceTicks(Span values, int maxTicks);

// Digits after the point a tick label needs for the step (0.5 → 1, 0.05 → 2, 10 → 0).
int Decimals(double step);

// The time step (ms) between labelled ticks: the shortest of 1 s, 2 s, 5 s, 10 s, 15 s, 30 s, 1, 2, 5,
// 10, 15, 30 min, 1, 2, 3, 6, 12, 24 h (then whole days) whose ticks lie at least minGapPx apart when
// spanMs is drawn across widthPx pixels.
std::int64_t TimeStep(double spanMs, double widthPx, double minGapPx);

// The ticks of a time step within the span, on round local times: offsetMs is local time minus UTC.
std::vector<double> TimeTicks(Span time, std::int64_t stepMs, std::int64_t offsetMs);

// The ticks of a value axis, from its start to its end.
std::vector<double> ValueTickValues(const ValueTicks& ticks);

// A linear map from an axis span onto a pixel span (to may be less than from: y grows downwards).
struct AxisMap {
    Span axis;
    Span pixels;
    double operator()(double v) const {
        const double width = axis.to - axis.from;
        if (!(width > 0)) return pixels.from;
        return pixels.from + (v - axis.from) / width * (pixels.to - pixels.from);
    }
};

// A line's points (in pixels) with those dropped that lie within tolerance of the straight segment
// drawn past them instead: the first and last point always stay. Fewer, longer segments draw
// faster and without a darker dot at every join.
std::vector<PlotPoint> Straighten(std::span<const PlotPoint> line, double tolerance);

} // namespace tk86::logger
