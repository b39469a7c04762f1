// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Modbus-RTU master of tk86-cli, over libmodbus: opens one serial device, sends one request at a
// time with a quiet line of 3.5 characters before it, and says what each request came to.
#include "codec/bytearray.h"
#include "profile/writes.h"
#include "serial/openfailure.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

typedef struct _modbus modbus_t;

namespace tk86::cli {

struct Line {
    QString device;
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

enum class Outcome { Answered, NoReply, BadReply, Exception };
struct Reply {
    Outcome outcome = Outcome::Answered;
    std::vector<std::uint16_t> values; // read replies
    int exceptionCode = 0;
    QString detail; // for anything but Answered: what happened, one line
};

// The name of a Modbus exception code ("illegal data address").
QString ExceptionName(int code);

// Microseconds one character takes on the line: start, 8 data, parity if any, stop bits.
double CharacterMicros(int baud, char parity, int stopBits);

class Master {
public:
    Master() = default;
    Master(const Master&) = delete;
    Master& operator=(const Master&) = delete;
    ~Master();

    OpenResult Open(const Line& line);
    // Another rate on the open device (the scan walks its rates without reopening).
    bool SetRate(int baud);
    void SetStation(int address);
    void SetTimeoutMs(int ms);
    void SetRetries(int n) { retries_ = n; }

    Reply Read(std::uint16_t reg, int count);
    Reply Write(const profile::Write& w);
    // A broadcast: the frame goes out (trailer added) and no reply is awaited.
    bool SendOnly(const ByteArray& frameWithoutTrailer);

private:
    template <typename F> Reply Transact(int requestBytes, F&& request);
    void QuietLine();

    modbus_t* ctx_ = nullptr;
    Line line_;
    int retries_ = 0;
    int timeoutMs_ = 500;
    double lastFrameEndMicros_ = 0;
    // The port's lock files, held while the port is this program's (last: removed after the close).
    std::unique_ptr<tk86::DeviceLock> lock_;
};

} // namespace tk86::cli
