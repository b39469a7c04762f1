// SPDX-License-Identifier: GPL-3.0-or-later
// cComm's reception on the recording serial layer: a fuzzed sequence of arrivals, time steps, GetData
// calls, closes, opens and a vanishing device, on virtual time. The held bytes must never exceed the
// receive buffer, GetData must hand out exactly the bytes the polls read, in order, up to the
// buffer's size (at least one byte), and OnComm may only follow a poll that read bytes.
//
// Input: a list of operations, each an opcode byte and its argument bytes (see the switch).
#include "platform/clock.h"
#include "platform/timer.h"
#include "serial/cComm.h"
#include "tests/support/fakesio.h"
#include "tests/support/manualclock.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>

namespace {

constexpr int Port = 1;

void Check(bool ok) {
    if (!ok) std::abort();
}

class Run {
public:
    explicit Run(std::uint32_t tickBase) {
        clock_.SetTickBase(tickBase);
        tk86::SetClock(&clock_);
        timer_.reset(tk86::CreateTimer());
        comm_ = std::make_unique<tk86::cComm>(lib_);
        comm_->InitObject(timer_.get());
        QObject::connect(comm_.get(), &tk86::cComm::OnComm, [this] { ++onComm_; });
        lib_.AddPort(Port);
        Open();
    }
    ~Run() {
        comm_.reset();
        timer_.reset();
        tk86::SetClock(nullptr);
    }

    void Open() {
        const bool wasOpen = lib_.IsOpen(Port);
        comm_->OpenComm(Port, 9600, 0, 0);
        // A fresh open starts with empty input: what the device and the object held is discarded.
        if (!wasOpen && lib_.IsOpen(Port)) {
            waiting_.clear();
            held_.clear();
        }
    }
    void Close() {
        comm_->CloseComm();
        waiting_.clear(); // a closed port hears nothing, and its input is gone at the next open
    }
    void Vanish() {
        lib_.RemovePort(Port);
        waiting_.clear();
    }
    void Return() { lib_.AddPort(Port); }

    void Arrive(const tk86::ByteArray& bytes) {
        // The line keeps what fits its input queue, in order, and drops what comes after.
        if (lib_.IsOpen(Port) && lib_.Present(Port)) {
            const auto cap = static_cast<std::size_t>(tk86::InputQueueBytes);
            const std::size_t room = cap - std::min(waiting_.size(), cap);
            const std::size_t kept = std::min(room, bytes.size());
            waiting_.insert(waiting_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(kept));
        }
        lib_.Arrive(Port, bytes);
    }

    void Advance(std::uint64_t ms) {
        clock_.Advance(ms);
        Account();
    }

    void GetData() {
        Account();
        const tk86::ByteArray got = comm_->GetData();
        Check(!got.empty());
        if (held_.empty()) {
            Check(got.size() == 1);
            Check(got[0] == first_); // position 0 of the buffer: the first byte of an earlier reception
        } else {
            Check(got.size() == held_.size());
            Check(std::equal(got.begin(), got.end(), held_.begin()));
        }
        Check(comm_->DataLen() == 0);
        held_.clear();
    }

private:
    // Moves what the polls have read since the last look from the input mirror to the held bytes.
    void Account() {
        const auto& calls = lib_.Calls();
        for (; seen_ < calls.size(); ++seen_) {
            const tk86::SioCall& c = calls[seen_];
            if (c.name != "sio_read") continue;
            if (c.result > 0) {
                ++readPolls_;
                Check(static_cast<std::size_t>(c.result) <= waiting_.size());
                Check(c.result <= tk86::cComm::ReadChunkSize);
                for (int i = 0; i < c.result; ++i) {
                    if (held_.size() < tk86::cComm::RecvBufferSize) {
                        if (held_.empty()) first_ = waiting_.front();
                        held_.push_back(waiting_.front());
                    }
                    waiting_.pop_front();
                }
            }
        }
        Check(comm_->DataLen() >= 0 && comm_->DataLen() <= tk86::cComm::RecvBufferSize);
        Check(static_cast<std::size_t>(comm_->DataLen()) == held_.size());
        Check(onComm_ <= readPolls_);
    }

    tk86::ManualClock clock_;
    tk86::FakeSerialLib lib_{&clock_};
    std::unique_ptr<tk86::Timer> timer_;
    std::unique_ptr<tk86::cComm> comm_;
    std::deque<std::uint8_t> waiting_; // arrived, not read yet
    tk86::ByteArray held_;             // read by polls, not taken yet
    std::uint8_t first_ = 0;           // buffer position 0
    std::size_t seen_ = 0;
    int readPolls_ = 0;
    int onComm_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // Start near the 32-bit wrap of the tick count when asked, so waits cross it.
    const std::uint32_t base = (data[0] & 1) ? 0xFFFFFFFFu - 500u : 0u;
    Run run(base);
    std::size_t i = 1;
    auto next = [&]() -> std::uint8_t { return i < size ? data[i++] : 0; };
    while (i < size) {
        const std::uint8_t op = next();
        switch (op % 8) {
        case 0:
        case 1: { // a short burst: count, then the bytes
            const std::size_t n = std::min<std::size_t>(next() % 64, size - i);
            run.Arrive(tk86::ByteArray(data + i, data + i + n));
            i += n;
            break;
        }
        case 2: { // a long burst of one byte value, up to 32 KiB
            const std::size_t n = static_cast<std::size_t>(next()) * 128;
            const std::uint8_t value = next();
            run.Arrive(tk86::ByteArray(n, value));
            break;
        }
        case 3:
        case 4: // time passes: 0 to 510 ms
            run.Advance(static_cast<std::uint64_t>(next()) * 2);
            break;
        case 5:
            run.GetData();
            break;
        case 6: // close and reopen, or open after a close
            if (op & 0x80)
                run.Close();
            else
                run.Open();
            break;
        case 7: // the device goes away or comes back
            if (op & 0x80)
                run.Vanish();
            else
                run.Return();
            break;
        }
    }
    run.Advance(1000);
    run.GetData();
    return 0;
}
