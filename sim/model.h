// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The module's register bank: what each register holds, which ones a write may change, which
// values it takes, and the restart that brings a new station address and line settings into use.
// Pure: time comes in as milliseconds since the module started.
#include "device/registers.h"
#include "sim/line.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tk86::sim {

namespace Exception {
inline constexpr std::uint8_t None = 0;
inline constexpr std::uint8_t IllegalFunction = 0x01;
inline constexpr std::uint8_t IllegalAddress = 0x02;
inline constexpr std::uint8_t IllegalValue = 0x03;
} // namespace Exception

// Largest counts one request may carry (Modbus limits for functions 03 and 10h).
inline constexpr int MaxReadCount = 125;
inline constexpr int MaxWriteCount = 123;

// What registers 0x0000 to 0x0004 hold: fixed, only their arrival matters to the tool.
inline constexpr std::array<std::uint16_t, 5> ProbeBlockValues = {0x0086, 0x0104, 0x0004, 0x0000, 0x0000};

struct ModelStart {
    std::uint8_t address = 1;
    LineSettings line;
    std::array<bool, 4> broken{};
    std::uint16_t randomId = 0;
    std::array<std::uint8_t, 4> sensorCodes = {0x00, 0x01, 0x10, 0x11}; // PT100, PT1000, K, J
    std::uint16_t restartCode = tk86::RestartCode; // the firmware's: only this value restarts it
    // Where on its slow waves this module's temperatures start, so that modules of one line differ.
    std::int64_t driftShiftMs = 0;
};

class RegisterModel {
public:
    explicit RegisterModel(const ModelStart& start);

    // Each returns a Modbus exception code, Exception::None on success. A failed request changes
    // nothing.
    std::uint8_t Read(std::uint16_t first, int count, std::int64_t nowMs,
                      std::vector<std::uint16_t>& out) const;
    std::uint8_t WriteSingle(std::uint16_t reg, std::uint16_t value);
    std::uint8_t WriteMultiple(std::uint16_t first, const std::vector<std::uint16_t>& values);

    // The station address and line the module answers on; changed only by a restart.
    std::uint8_t ActiveAddress() const { return activeAddress_; }
    LineSettings ActiveLine() const { return activeLine_; }
    int Restarts() const { return restarts_; }

    std::int16_t ChannelTenths(int ch, std::int64_t nowMs) const;
    std::int16_t InternalTenths(std::int64_t nowMs) const;

private:
    std::uint8_t Check(std::uint16_t reg, std::uint16_t value) const;
    void Store(std::uint16_t reg, std::uint16_t value);
    std::uint16_t Value(std::uint16_t reg, std::int64_t nowMs) const;

    // Stored settings, as written; the active copies follow them at a restart.
    std::uint16_t address_;
    LineSettings line_;
    std::uint8_t activeAddress_;
    LineSettings activeLine_;
    std::array<bool, 4> broken_;
    std::uint16_t randomId_;
    std::uint16_t restartCode_;
    std::int64_t driftShiftMs_;
    std::array<std::uint16_t, 4> types_{};
    std::array<std::int16_t, 4> offsets_{};
    int restarts_ = 0;
    bool restartRequested_ = false;
};

} // namespace tk86::sim
