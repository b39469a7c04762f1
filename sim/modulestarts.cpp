// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/modulestarts.h"

#include <algorithm>

namespace tk86::sim {

// Turns the options into one start per station: shared settings are copied first, then the
// station's own broken channels, drift place and ID are added.
std::vector<ModelStart> ModuleStarts(const Options& o, const std::function<std::uint16_t()>& randomId) {
    std::vector<ModelStart> out;
    for (std::size_t k = 0; k < o.stations.size(); ++k) {
        ModelStart s;
        s.address = o.stations[k];
        s.line = o.line;
        s.broken = o.broken;
        // Channels count from 1 here and from 0 in the array: channel 3 sets index 2.
        for (const StationChannel& b : o.brokenAt)
            if (b.station == s.address) s.broken[static_cast<std::size_t>(b.channel - 1)] = true;
        s.restartCode = o.restartCode;
        s.driftShiftMs = static_cast<std::int64_t>(k) * DriftShiftPerModuleMs;
        // A scan tells modules apart by their IDs.
        do
            s.randomId = randomId();
        // Needs a randomId that can give enough different values, or the loop does not end.
        while (std::any_of(out.begin(), out.end(),
                           [&](const ModelStart& m) { return m.randomId == s.randomId; }));
        out.push_back(s);
    }
    return out;
}

} // namespace tk86::sim
