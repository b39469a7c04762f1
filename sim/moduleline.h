// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The modules on the simulated line: each its register bank and its own libmodbus slave.
#include "sim/modbusslave.h"
#include "sim/model.h"

#include <memory>
#include <string>
#include <vector>

namespace tk86::sim {

struct Module {
    explicit Module(const ModelStart& start) : model(start) {}
    RegisterModel model;
    ModbusSlave slave;
};

class ModuleLine {
public:
    // One module per start, in its order; false with error set when a slave cannot be made.
    bool Init(const std::vector<ModelStart>& starts, std::string& error);

    std::vector<std::unique_ptr<Module>>::iterator begin() { return modules_.begin(); }
    std::vector<std::unique_ptr<Module>>::iterator end() { return modules_.end(); }
    Module& First() { return *modules_.front(); }
    // The shortest character time of the modules' lines: frames are told apart by the quiet after
    // them, and the shortest gap never joins two frames of the fastest module.
    double CharacterMicros() const;

private:
    std::vector<std::unique_ptr<Module>> modules_;
};

} // namespace tk86::sim
