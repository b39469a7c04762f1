// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/logger/chartscale.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tk86::logger {

namespace {

constexpr std::int64_t Second = 1000;
constexpr std::int64_t Minute = 60 * Second;
constexpr std::int64_t Hour = 60 * Minute;
constexpr std::int64_t Day = 24 * Hour;

// The time steps a label may take, each a round figure on a clock face.
constexpr std::array<std::int64_t, 18> TimeSteps = {
    1 * Second, 2 * Second, 5 * Second, 10 * Second, 15 * Second, 30 * Second,
    1 * Minute, 2 * Minute, 5 * Minute, 10 * Minute, 15 * Minute, 30 * Minute,
    1 * Hour,   2 * Hour,   3 * Hour,   6 * Hour,    12 * Hour,   Day,
};

// A run tested for straightness never gets longer than this: the test stays linear in the points.
constexpr std::size_t LongestRun = 32;

// The distance of p from the segment a to b: a peak that goes past its end, the way a column's
// high does before the line comes back down, is no point on it.
double Distance(const PlotPoint& p, const PlotPoint& a, const PlotPoint& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double square = dx * dx + dy * dy;
    const double t = square > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / square, 0.0, 1.0) : 0.0;
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Guards floor and ceil against a quotient such as 2.3 / 0.1 = 22.999999999999996.
constexpr double Slack = 1e-9;

} // namespace

Span TimeSpan(double first, double last) {
    return {first, std::max(last, first + MinSpanMs)};
}

Span PaddedValues(double lo, double hi) {
    if (!(lo <= hi)) return {0, 50};
    const double pad = std::max(0.5, (hi - lo) * 0.05);
    return {lo - pad, hi + pad};
}

ValueTicks NiceTicks(Span values, int maxTicks) {
    // Two intervals always fit once the step reaches the span; one does not when it straddles a tick.
    const int intervals = std::max(2, maxTicks - 1);
    double lo = values.from, hi = values.to;
    if (!std::isfinite(hi - lo)) return {0, 50, 10};
    if (!(hi > lo)) {
        lo -= 0.5;
        hi += 0.5;
    }
    double step = std::pow(10.0, std::floor(std::log10((hi - lo) / intervals)));
    for (;;) {
        for (const double m : {1.0, 2.0, 5.0}) {
            const double s = step * m;
            double from = std::floor(lo / s + Slack) * s;
            double to = std::ceil(hi / s - Slack) * s;
            if (from > lo) from -= s;
            if (to < hi) to += s;
            if (std::lround((to - from) / s) <= intervals) return {from, to, s};
        }
        step *= 10;
    }
}

int Decimals(double step) {
    if (!(step > 0)) return 0;
    return std::max(0, static_cast<int>(-std::floor(std::log10(step) + Slack)));
}

std::int64_t TimeStep(double spanMs, double widthPx, double minGapPx) {
    if (!(spanMs > 0) || !(widthPx > 0)) return TimeSteps.back();
    const double pxPerMs = widthPx / spanMs;
    for (const std::int64_t step : TimeSteps)
        if (static_cast<double>(step) * pxPerMs >= minGapPx) return step;
    // Longer than a day: whole days.
    const double days = std::ceil(minGapPx / pxPerMs / static_cast<double>(Day));
    return static_cast<std::int64_t>(days) * Day;
}

std::vector<double> TimeTicks(Span time, std::int64_t stepMs, std::int64_t offsetMs) {
    std::vector<double> ticks;
    if (stepMs <= 0 || !(time.to >= time.from)) return ticks;
    const auto step = static_cast<double>(stepMs), offset = static_cast<double>(offsetMs);
    for (double t = std::ceil((time.from + offset) / step) * step - offset; t <= time.to; t += step)
        ticks.push_back(t);
    return ticks;
}

std::vector<PlotPoint> Straighten(std::span<const PlotPoint> line, double tolerance) {
    std::vector<PlotPoint> out;
    if (line.empty()) return out;
    out.push_back(line.front());
    std::size_t anchor = 0;
    for (std::size_t j = 2; j < line.size(); ++j) {
        bool straight = j - anchor <= LongestRun;
        for (std::size_t k = anchor + 1; straight && k < j; ++k)
            straight = Distance(line[k], line[anchor], line[j]) <= tolerance;
        if (!straight) {
            anchor = j - 1;
            out.push_back(line[anchor]);
        }
    }
    if (line.size() > 1) out.push_back(line.back());
    return out;
}

std::vector<double> ValueTickValues(const ValueTicks& ticks) {
    std::vector<double> out;
    if (!(ticks.step > 0)) return out;
    const long n = std::lround((ticks.to - ticks.from) / ticks.step);
    for (long i = 0; i <= n; ++i) {
        const double v = ticks.from + static_cast<double>(i) * ticks.step;
        out.push_back(std::abs(v) < ticks.step * Slack ? 0.0 : v); // no "-0"
    }
    return out;
}

} // namespace tk86::logger
