// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/portlinks.h"

namespace tk86 {

bool IsLinkLost(LinkState state) {
    switch (state) {
    case LinkState::Refused:
    case LinkState::TimedOut:
    case LinkState::HostNotFound:
    case LinkState::Dropped:
    case LinkState::Failed:
        return true;
    case LinkState::None:
    case LinkState::Connecting:
    case LinkState::Connected:
        return false;
    }
    // Reached only by a value outside the enumerators, which counts as not lost.
    return false;
}

LinkState PortLinks::State(int port) const {
    const auto it = states_.find(port);
    return it == states_.end() ? LinkState::None : it->second;
}

void PortLinks::Set(int port, LinkState state) {
    if (State(port) == state) return;
    // None is kept as the absence of an entry, which State() reads back as None.
    if (state == LinkState::None)
        states_.erase(port);
    else
        states_[port] = state;
    // The map is updated first, so a directly connected slot that calls State() reads the new
    // state.
    emit Changed(port, state);
}

PortLinks& PortLinkStates() {
    static PortLinks links;
    return links;
}

} // namespace tk86
