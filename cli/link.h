// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What carries the master's frames: a serial device (seriallink), or a TCP connection to a gateway
// (socketlink), which passes the RTU frames unchanged or speaks Modbus TCP. The master sees RTU
// frames either way and reads every reply by the same rules: a link turns what arrives into the bytes
// of RTU frames and says how long its pauses may be.
#include "codec/bytearray.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tk86::cli {

struct Line {
    QString device; // a device path, or tcp://HOST:PORT, mbtcp://HOST[:PORT]
    int baud = 9600;
    char parity = 'N';
    int stopBits = 1;
};

enum class OpenFault { None, Missing, Busy, Permission, NotSerial, Other };
struct OpenResult {
    OpenFault fault = OpenFault::None;
    QString reason; // one line, naming the device
    bool ok() const { return fault == OpenFault::None; }
};

// Microseconds one character takes on the line: start, 8 data, parity if any, stop bits.
double CharacterMicros(int baud, char parity, int stopBits);

class Link {
public:
    virtual ~Link() = default;
    virtual int Fd() const = 0;
    // Whether poll's events on Fd() call for a Read (a socket's end is read as such).
    virtual bool Readable(short revents) const = 0;
    // The whole request frame, an RTU frame with its trailer; false when it did not go out.
    virtual bool Send(const ByteArray& frame) = 0;
    // What has arrived, as the bytes of RTU frames, at most `size`; 0 when nothing is there now.
    virtual std::size_t Read(std::uint8_t* buf, std::size_t size) = 0;
    // Returns once what was sent has left the PC.
    virtual void Flush() {}
    // Another rate on the open line; a gateway holds its own, so this changes nothing there.
    virtual bool SetRate(int baud) = 0;
    // The quiet rules: one character's time, and the longest pause inside one reply.
    virtual double CharacterMicros() const = 0;
    virtual double PieceGapMicros() const = 0;
    // A connection that ended: nothing more goes out or comes in. error: 0 when the far end closed it.
    virtual bool Lost() const { return false; }
    virtual int LostError() const { return 0; }
    // The stations whose replies to earlier requests came since the last call and were dropped as
    // answering nothing asked now (Modbus TCP tells them by their transaction id).
    virtual std::vector<int> TakeStaleStations() { return {}; }
};

} // namespace tk86::cli
