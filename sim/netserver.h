// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The module behind a simulated gateway on a TCP port, one client at a time: a new client takes the
// place of the one before, whose connection is closed. Over RTU over TCP the frames
// pass as on the module's line: heard by the frame gap, answered at the line's pace, the reply faults
// applied. Over Modbus TCP libmodbus's TCP backend reads and answers each request, the unit id as the
// station address. Neither way has a line to match: the gateway holds it.
#include "codec/bytearray.h"
#include "sim/framer.h"
#include "sim/modbusslave.h"
#include "sim/model.h"
#include "sim/options.h"
#include "sim/tcpslave.h"

#include <csignal>
#include <random>
#include <string>

namespace tk86::sim {

class NetServer {
public:
    NetServer(const Options& options, RegisterModel& model, const volatile std::sig_atomic_t& stop,
              int wakeFd);
    ~NetServer();
    NetServer(const NetServer&) = delete;
    NetServer& operator=(const NetServer&) = delete;

    // Binds and listens on the options' address.
    bool Listen(std::string& error);
    // What a client connects to, the port as bound: "tcp://127.0.0.1:40123", "mbtcp://[::1]:502".
    std::string Address() const { return address_; }
    // Serves until the stop flag is set.
    void Run();

private:
    void Accept();
    void DropClient(const char* why);
    void ReadRtu();
    void ServeRtu(const ByteArray& frame);
    ByteArray AnswerRtu(const ByteArray& request);
    void SendRtu(ByteArray reply, const LineSettings& line);
    void ServeModbusTcp();
    void SendNoise();
    void Flood();
    void Vanish();
    std::int64_t ModelMs() const;
    void Log(const char* what, const ByteArray& bytes) const;

    const Options& options_;
    RegisterModel& model_;
    const volatile std::sig_atomic_t& stop_;
    int wakeFd_;
    int listen_ = -1;
    int client_ = -1;
    std::string address_;
    ModbusSlave rtu_;
    ModbusTcpSlave tcp_;
    Framer framer_;
    std::mt19937 rng_;
    std::int64_t startMicros_;
    std::int64_t nextNoiseMicros_ = 0;
    int replies_ = 0;
    bool flooded_ = false;
};

} // namespace tk86::sim
