// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The serving loop: hears frames on the terminal, checks each module's line and station address,
// lets the register bank and libmodbus of the module asked answer, applies the fault modes, and paces
// the reply onto the line.
#include "codec/bytearray.h"
#include "sim/framer.h"
#include "sim/moduleline.h"
#include "sim/options.h"
#include "sim/pty.h"

#include <csignal>
#include <functional>
#include <random>

namespace tk86::sim {

class Server {
public:
    Server(const Options& options, PseudoTerminal& pty, ModuleLine& modules,
           const volatile std::sig_atomic_t& stop, int wakeFd);
    // Called when the vanish fault has closed the terminal.
    void OnVanish(std::function<void()> f) { onVanish_ = std::move(f); }
    // Serves until the stop flag is set.
    void Run();

private:
    void Serve(const ByteArray& frame);
    // The reply libmodbus builds for a checked request, or an exception; empty for no reply.
    ByteArray Answer(Module& module, const ByteArray& request);
    void Send(ByteArray reply, const LineSettings& line);
    void SendNoise();
    void Flood();
    void Vanish();
    void Idle();
    std::int64_t ModelMs() const;
    void Log(const char* what, const ByteArray& bytes) const;

    const Options& options_;
    PseudoTerminal& pty_;
    ModuleLine& modules_;
    const volatile std::sig_atomic_t& stop_;
    int wakeFd_;
    Framer framer_;
    std::mt19937 rng_;
    std::int64_t startMicros_;
    std::int64_t nextNoiseMicros_ = 0;
    int replies_ = 0;
    bool flooded_ = false;
    std::function<void()> onVanish_;
};

} // namespace tk86::sim
