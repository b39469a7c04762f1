// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Live temperatures: each value wanders slowly around a level that suits its sensor.
#include <cstdint>

namespace tk86::sim {

// A plausible reading in tenths of a degree for a sensor code (room temperature for resistance
// sensors, a furnace-like level for thermocouples).
int SensorLevelTenths(std::uint8_t sensorCode);

// Largest distance, in tenths, of a drifting value from its level.
inline constexpr int DriftAmplitudeTenths = 12;
inline constexpr int InternalLevelTenths = 300;
inline constexpr int InternalAmplitudeTenths = 5;

// Deterministic slow drift of channel ch (0-3) at nowMs: two slow waves, within the amplitude.
int ChannelDriftTenths(int ch, std::int64_t nowMs);
int InternalDriftTenths(std::int64_t nowMs);

} // namespace tk86::sim
