// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The modules of a simulated line, as the command line sets them up: one per station.
#include "sim/model.h"
#include "sim/options.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace tk86::sim {

// How far apart on the drift's slow waves two neighbouring modules of a line start: their
// temperatures differ by a few tenths at any moment.
inline constexpr std::int64_t DriftShiftPerModuleMs = 13000;

// One start per station of the options, in their order: its own address and broken channels (those
// of every module and its own), its own place on the drift and an ID drawn from randomId that no
// other module of the line has. The first module starts as a single module does.
std::vector<ModelStart> ModuleStarts(const Options& o, const std::function<std::uint16_t()>& randomId);

} // namespace tk86::sim
