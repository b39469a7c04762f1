// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a profile run needs of the window: the reads of a profile's fields by what they are, the
// writes of a profile's plan, and what each request came to, as register words. The requests go out
// by the window's own path, so that the frames show in the monitor and every reply rule applies.
#include "profile/writes.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace tk86 {

// The reads of a profile, one request each.
enum class ProfileRead {
    Types,   // the four sensor types
    Offsets, // the four offsets
    Baud,    // the rate index
    Stop,    // the stop-bit index
    Parity,  // the parity index
    Address, // the station address register
};

struct ProfileOutcome {
    enum class Status {
        Answered,   // the reply asked for: a read's registers in words
        Failed,     // no reply in time, a bad or a refused one (text says which)
        SendFailed, // the request did not reach the line
        NoRequest,  // traffic that answers no request
    };
    Status status = Status::Failed;
    std::vector<std::uint16_t> words;
    QString text; // what the request came to, as the status bar says it
};

class ProfileTarget {
public:
    virtual ~ProfileTarget() = default;
    // Sends the request to station; false when nothing went out.
    virtual bool Request(std::uint8_t station, ProfileRead what) = 0;
    virtual bool Request(std::uint8_t station, const profile::Write& write) = 0;
    // A request (the user's own, say) still awaits its reply.
    virtual bool AwaitingReply() const = 0;
};

} // namespace tk86
