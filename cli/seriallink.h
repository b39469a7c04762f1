// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A serial device as the master's link. libmodbus opens the device and sets its line; the port's lock
// files are held while it is open, as the window's serial layer holds them.
#include "cli/link.h"

#include <memory>

typedef struct _modbus modbus_t;

namespace tk86 {
class DeviceLock;
}

namespace tk86::cli {

class SerialLink final : public Link {
public:
    // Nothing, with the reason in result, when the device cannot be had.
    static std::unique_ptr<SerialLink> Open(const Line& line, OpenResult& result);
    ~SerialLink() override;
    SerialLink(const SerialLink&) = delete;
    SerialLink& operator=(const SerialLink&) = delete;

    int Fd() const override;
    bool Readable(short revents) const override;
    bool Send(const ByteArray& frame) override;
    std::size_t Read(std::uint8_t* buf, std::size_t size) override;
    void Flush() override;
    bool SetRate(int baud) override;
    double CharacterMicros() const override;
    double PieceGapMicros() const override;

private:
    SerialLink() = default;

    modbus_t* ctx_ = nullptr;
    Line line_;
    // The port's lock files (last: removed after the close).
    std::unique_ptr<tk86::DeviceLock> lock_;
};

} // namespace tk86::cli
