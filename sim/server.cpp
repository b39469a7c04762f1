// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/server.h"

#include "codec/crc16.h"
#include "codec/hexframe.h"
#include "device/registers.h"
#include "sim/pacer.h"
#include "sim/termline.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <unistd.h>

namespace tk86::sim {
namespace {

std::uint16_t Word(const ByteArray& b, std::size_t at) {
    return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}

} // namespace

Server::Server(const Options& options, PseudoTerminal& pty, RegisterModel& model, ModbusSlave& slave,
               const volatile std::sig_atomic_t& stop, int wakeFd)
    : options_(options), pty_(pty), model_(model), slave_(slave), stop_(stop), wakeFd_(wakeFd),
      rng_(std::random_device{}()), startMicros_(NowMicros()) {
    framer_.SetCharacterMicros(CharacterMicros(model_.ActiveLine()));
}

std::int64_t Server::ModelMs() const {
    return (NowMicros() - startMicros_) / 1000;
}

void Server::Log(const char* what, const ByteArray& bytes) const {
    if (options_.verbose) std::fprintf(stderr, "tk86-sim: %s %s\n", what, GetHEXString(bytes).c_str());
}

void Server::Run() {
    std::uniform_int_distribution<int> noiseGap(NoiseMinGapMs, NoiseMaxGapMs);
    if (options_.faults.Has(Fault::Noise)) nextNoiseMicros_ = NowMicros() + noiseGap(rng_) * 1000LL;
    while (!stop_) {
        if (!pty_.IsOpen()) {
            Idle();
            continue;
        }
        const std::int64_t now = NowMicros();
        std::int64_t wake = -1;
        if (framer_.Collecting()) wake = framer_.DueMicros();
        if (nextNoiseMicros_ > 0 && (wake < 0 || nextNoiseMicros_ < wake)) wake = nextNoiseMicros_;
        // To the microsecond: at fast rates a frame gap is a fraction of a millisecond.
        timespec timeout{};
        const timespec* bound = nullptr;
        if (wake >= 0) {
            const std::int64_t left = std::max<std::int64_t>(0, wake - now);
            timeout.tv_sec = static_cast<time_t>(left / 1000000);
            timeout.tv_nsec = static_cast<long>(left % 1000000) * 1000;
            bound = &timeout;
        }

        pollfd fds[2] = {{pty_.Master(), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        const int r = ::ppoll(fds, 2, bound, nullptr);
        if (r < 0 && errno != EINTR) break;
        if (fds[0].revents & POLLIN) {
            std::uint8_t buf[512];
            const ssize_t n = ::read(pty_.Master(), buf, sizeof buf);
            if (n > 0) framer_.Add(buf, static_cast<std::size_t>(n), NowMicros());
        } else if (fds[0].revents & (POLLERR | POLLHUP)) {
            // Not expected while the device end is held open; never spin on it.
            SleepUntilMicros(NowMicros() + 50000);
        }
        ByteArray frame;
        if (framer_.Take(NowMicros(), frame)) Serve(frame);
        if (pty_.IsOpen() && nextNoiseMicros_ > 0 && NowMicros() >= nextNoiseMicros_ &&
            !framer_.Collecting()) {
            SendNoise();
            nextNoiseMicros_ = NowMicros() + noiseGap(rng_) * 1000LL;
        }
    }
}

void Server::Idle() {
    pollfd p{wakeFd_, POLLIN, 0};
    ::poll(&p, 1, -1);
}

void Server::Serve(const ByteArray& frame) {
    Log("heard", frame);
    // A UART at another rate or framing hears only noise.
    const auto peer = ReadTerminalLine(pty_.Master());
    if (!peer || !Hears(model_.ActiveLine(), *peer)) {
        if (options_.verbose)
            std::fprintf(stderr, "tk86-sim: line is at %d bit/s, %s stop bits: not heard\n",
                         peer ? peer->rate : 0, peer && peer->twoStopBits ? "2" : "1");
        return;
    }
    ByteArray request;
    if (!slave_.Receive(frame, request)) return; // another station's frame, or a broken one
    const std::int64_t heardAt = NowMicros();
    const LineSettings line = model_.ActiveLine(); // the reply goes out on the line it was asked on
    ByteArray reply = Answer(request);
    slave_.SetAddress(model_.ActiveAddress()); // a restart may have changed it
    framer_.SetCharacterMicros(CharacterMicros(model_.ActiveLine()));
    if (reply.empty() || options_.faults.Has(Fault::Mute)) return;
    SleepUntilMicros(heardAt + (options_.faults.Has(Fault::Late)
                                    ? LateReplyMs * 1000LL
                                    : Framer::TurnaroundMicros(CharacterMicros(line))));
    if (options_.faults.Has(Fault::Flood) && !flooded_) {
        flooded_ = true;
        Flood();
        return;
    }
    if (options_.faults.Has(Fault::BadCrc)) CorruptTrailer(reply);
    if (options_.faults.Has(Fault::Truncated)) reply.resize(SlowSplitPoint(reply.size()));
    if (options_.faults.Has(Fault::Trailing))
        reply.insert(reply.end(), TrailingBytes.begin(), TrailingBytes.end());
    Send(std::move(reply), line);
}

ByteArray Server::Answer(const ByteArray& request) {
    if (options_.faults.Has(Fault::Exception)) {
        // Built here: libmodbus sends only the codes it knows.
        ByteArray r{model_.ActiveAddress(), static_cast<std::uint8_t>(request[1] | Func::ExceptionBit),
                    options_.exceptionCode};
        std::uint8_t lo = 0, hi = 0;
        GetCRC(r, static_cast<int>(r.size()), lo, hi);
        r.push_back(lo);
        r.push_back(hi);
        return r;
    }
    const std::uint8_t function = request[1];
    // libmodbus echoes a write without looking at the register bank.
    if (options_.faults.Has(Fault::Forget) &&
        (function == Func::WriteSingle || function == Func::WriteMultiple))
        return slave_.Reply(request);
    std::uint8_t code = Exception::None;
    std::vector<std::uint16_t> values;
    if (function == Func::ReadHolding) {
        const std::uint16_t first = Word(request, 2);
        code = model_.Read(first, Word(request, 4), ModelMs(), values);
        if (code == Exception::None) slave_.Load(first, values);
    } else if (function == Func::WriteSingle) {
        code = model_.WriteSingle(Word(request, 2), Word(request, 4));
    } else if (function == Func::WriteMultiple) {
        const int count = Word(request, 4);
        // libmodbus has checked the byte count against the frame length, not against the count.
        if (request[6] != 2 * count || request.size() < 7u + 2u * count + 2u) {
            code = Exception::IllegalValue;
        } else {
            for (int i = 0; i < count; ++i)
                values.push_back(Word(request, 7 + 2 * static_cast<std::size_t>(i)));
            code = model_.WriteMultiple(Word(request, 2), values);
        }
    } else {
        code = Exception::IllegalFunction;
    }
    if (code != Exception::None) return slave_.ReplyException(request, code);
    return slave_.Reply(request);
}

void Server::Send(ByteArray reply, const LineSettings& line) {
    PaceRules rules;
    rules.characterMicros = CharacterMicros(line);
    if (options_.faults.Has(Fault::Slow)) {
        rules.pauseAfter = SlowSplitPoint(reply.size());
        rules.pauseMs = SlowPauseMs;
    }
    Log("sent", reply);
    WritePaced(pty_.Master(), reply, rules, stop_);
    ++replies_;
    if (options_.faults.Has(Fault::Vanish) && replies_ == 1) Vanish();
}

void Server::SendNoise() {
    std::uniform_int_distribution<int> count(NoiseMinBytes, NoiseMaxBytes);
    const ByteArray noise = RandomBytes(rng_, static_cast<std::size_t>(count(rng_)));
    Log("noise", noise);
    // Noise nobody reads is simply lost; it never holds up the module.
    WritePaced(pty_.Master(), noise, {CharacterMicros(model_.ActiveLine()), 0, 0}, stop_, 0);
}

void Server::Flood() {
    if (options_.verbose) std::fprintf(stderr, "tk86-sim: flooding %zu bytes\n", FloodBytes);
    // As fast as the far side reads; it gets the whole mebibyte or, if it stops reading, what it took.
    const ByteArray noise = RandomBytes(rng_, FloodBytes);
    WritePaced(pty_.Master(), noise, {}, stop_);
    // Whatever was asked meanwhile went unheard under the flood.
    std::uint8_t buf[512];
    while (::read(pty_.Master(), buf, sizeof buf) > 0) {
    }
}

void Server::Vanish() {
    if (options_.verbose) std::fprintf(stderr, "tk86-sim: vanishing\n");
    // Let the far side read the last reply before the terminal goes, as a cable pulled after it would.
    // The terminal hands written bytes over a moment later, so the queue is checked after a pause.
    const std::int64_t giveUp = NowMicros() + 1000000;
    do
        SleepUntilMicros(NowMicros() + 20000);
    while (pty_.PendingForDevice() > 0 && NowMicros() < giveUp && !stop_);
    pty_.Close();
    if (onVanish_) onVanish_();
}

} // namespace tk86::sim
