// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A TCP connection to a gateway as the master's link: the RTU frames passed through unchanged (RTU
// over TCP, a transparent gateway), or Modbus TCP (MBAP framing, the unit id as the station). The
// connection is made on the system's sockets, the name looked up first, within ConnectTimeoutMs; no
// lock file, since nothing local is held. The gateway holds the line, so its rate is none of ours: the
// quiet rules count characters as at 9600 bit/s (the module's own default), and a reply that the
// network cuts into pieces is one reply while no piece is more than PieceGapMs behind the one before.
#include "cli/link.h"
#include "cli/mbap.h"
#include "cli/porttarget.h"

#include <memory>

namespace tk86::cli {

class SocketLink : public Link {
public:
    static constexpr int ConnectTimeoutMs = 3000;
    static constexpr int PieceGapMs = 100;

    // Nothing, with the reason in result, when no connection was made.
    static std::unique_ptr<SocketLink> Open(const PortTarget& port, OpenResult& result);
    ~SocketLink() override;
    SocketLink(const SocketLink&) = delete;
    SocketLink& operator=(const SocketLink&) = delete;

    int Fd() const override { return fd_; }
    bool Readable(short revents) const override;
    bool Send(const ByteArray& frame) override;
    std::size_t Read(std::uint8_t* buf, std::size_t size) override;
    bool SetRate(int) override { return true; }
    double CharacterMicros() const override;
    double PieceGapMicros() const override { return PieceGapMs * 1000.0; }
    bool Lost() const override { return lost_; }
    int LostError() const override { return lostError_; }
    std::vector<int> TakeStaleStations() override;

private:
    SocketLink(int fd, bool modbusTcp) : fd_(fd), modbusTcp_(modbusTcp) {}
    bool SendBytes(const ByteArray& bytes);
    // What the socket holds now, as it came (0 for nothing, and once the connection ended).
    std::size_t Receive(std::uint8_t* buf, std::size_t size);
    void Lose(int error);

    int fd_ = -1;
    bool modbusTcp_ = false;
    MbapFramer mbap_;
    ByteArray pending_; // RTU bytes of a Modbus TCP reply not yet read
    bool lost_ = false;
    int lostError_ = 0;
};

} // namespace tk86::cli
