// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/server.h"

#include "codec/crc16.h"
#include "codec/hexframe.h"
#include "device/registers.h"
#include "sim/answer.h"
#include "sim/pacer.h"
#include "sim/termline.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <unistd.h>

namespace tk86::sim {

Server::Server(const Options& options, PseudoTerminal& pty, ModuleLine& modules,
               const volatile std::sig_atomic_t& stop, int wakeFd)
    : options_(options), pty_(pty), modules_(modules), stop_(stop), wakeFd_(wakeFd),
      rng_(std::random_device{}()), startMicros_(NowMicros()) {
    framer_.SetCharacterMicros(modules_.CharacterMicros());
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
    const auto peer = ReadTerminalLine(pty_.Master());
    const std::int64_t heardAt = NowMicros();
    // Every module whose UART hears the line takes a frame for its station (each of them a
    // broadcast); the first of them alone answers, so that no two replies collide.
    bool heard = false, taken = false;
    ByteArray reply;
    LineSettings line; // the reply goes out on the line it was asked on
    for (auto& m : modules_) {
        // A UART at another rate or framing hears only noise.
        if (!peer || !Hears(m->model.ActiveLine(), *peer)) continue;
        heard = true;
        ByteArray request;
        if (!m->slave.Receive(frame, request)) continue; // another station's frame, or a broken one
        const LineSettings asked = m->model.ActiveLine();
        ByteArray answer = Answer(*m, request);
        m->slave.SetAddress(m->model.ActiveAddress()); // a restart may have changed it
        if (taken) continue;
        taken = true;
        reply = std::move(answer);
        line = asked;
    }
    framer_.SetCharacterMicros(modules_.CharacterMicros());
    if (!heard && options_.verbose)
        std::fprintf(stderr, "tk86-sim: line is at %d bit/s, %s stop bits: not heard\n",
                     peer ? peer->rate : 0, peer && peer->twoStopBits ? "2" : "1");
    if (!taken || reply.empty() || options_.faults.Has(Fault::Mute)) return;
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

ByteArray Server::Answer(Module& module, const ByteArray& request) {
    RegisterModel& model = module.model;
    ModbusSlave& slave = module.slave;
    if (options_.faults.Has(Fault::Exception)) {
        // Built here: libmodbus sends only the codes it knows.
        ByteArray r{model.ActiveAddress(), static_cast<std::uint8_t>(request[1] | Func::ExceptionBit),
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
        return slave.Reply(request);
    // The PDU lies between the station address and the trailer.
    const std::size_t pdu = request.size() >= 3 ? request.size() - 3 : 0;
    const RequestOutcome outcome = ApplyRequest(model, request.data() + 1, pdu, ModelMs());
    if (outcome.exception != Exception::None) return slave.ReplyException(request, outcome.exception);
    if (outcome.read) slave.Load(outcome.first, outcome.values);
    return slave.Reply(request);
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
    WritePaced(pty_.Master(), noise, {CharacterMicros(modules_.First().model.ActiveLine()), 0, 0}, stop_, 0);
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
