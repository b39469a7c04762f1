// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/moduleline.h"

#include <algorithm>

namespace tk86::sim {

// Builds the modules and finds the shortest character time among their active lines;
// CharacterMicros reads the first module, so a successful Init must come before it.
bool ModuleLine::Init(const std::vector<ModelStart>& starts, std::string& error) {
    modules_.clear();
    for (const ModelStart& s : starts) {
        modules_.push_back(std::make_unique<Module>(s));
        if (!modules_.back()->slave.Init(s.address, error)) return false;
    }
    // Without starts there is no line, and First needs a module.
    return !modules_.empty();
}

double ModuleLine::CharacterMicros() const {
    double shortest = sim::CharacterMicros(modules_.front()->model.ActiveLine());
    for (const auto& m : modules_)
        shortest = std::min(shortest, sim::CharacterMicros(m->model.ActiveLine()));
    return shortest;
}

} // namespace tk86::sim
