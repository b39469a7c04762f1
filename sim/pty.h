// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pseudo-terminal the module lives on. The controlling end is the module's side of the wire;
// the device end is what the tool opens. The module keeps its own descriptor of the device end open
// so the terminal survives the tool closing and reopening it.
#include "sim/line.h"

#include <string>

namespace tk86::sim {

class PseudoTerminal {
public:
    PseudoTerminal() = default;
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;
    ~PseudoTerminal() { Close(); }

    // Raw, 8 data bits, at the given line; the controlling end is non-blocking.
    bool Open(const LineSettings& line, std::string& error);
    void Close();
    bool IsOpen() const { return master_ >= 0; }

    int Master() const { return master_; }
    const std::string& DevicePath() const { return path_; }
    // Bytes written by the module that the device end has not read yet.
    int PendingForDevice() const;

private:
    int master_ = -1;
    int device_ = -1;
    std::string path_;
};

} // namespace tk86::sim
