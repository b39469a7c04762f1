// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/drift.h"

#include <cmath>
#include <numbers>

namespace tk86::sim {
namespace {

// Computes simulated temperatures in tenths of a degree from the time passed in, with no stored
// state, so equal times give equal values. The level is a fixed base for each sensor code; the
// drift functions return offsets built from Wave.
struct Level {
    std::uint8_t code;
    int tenths;
};
constexpr Level Levels[] = {
    {0x00, 235},   // PT100
    {0x01, 241},   // PT1000
    {0x10, 3500},  // K
    {0x11, 2500},  // J
    {0x12, 9000},  // R
    {0x13, 10000}, // S
    {0x14, 1200},  // T
    {0x15, 3000},  // E
    {0x16, 12000}, // B
    {0x17, 6000},  // N
};

double Wave(std::int64_t nowMs, double periodMs, double phase) {
    return std::sin(2.0 * std::numbers::pi * static_cast<double>(nowMs) / periodMs + phase);
}

} // namespace

int SensorLevelTenths(std::uint8_t sensorCode) {
    for (const Level& l : Levels)
        if (l.code == sensorCode) return l.tenths;
    return 250;
}

int ChannelDriftTenths(int ch, std::int64_t nowMs) {
    // The amplitudes 8 and 4 add up to DriftAmplitudeTenths (12); raising one alone would break
    // that bound.
    const double v = 8.0 * Wave(nowMs, 47000.0, 1.3 * ch) + 4.0 * Wave(nowMs, 11000.0, 0.7 * ch + 0.4);
    return static_cast<int>(std::lround(v));
}

int InternalDriftTenths(std::int64_t nowMs) {
    return static_cast<int>(std::lround(InternalAmplitudeTenths * Wave(nowMs, 61000.0, 0.0)));
}

} // namespace tk86::sim
