// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A profile's requests in their order, one at a time: each goes out once the one before has its
// reply (by the window's reply timing), and the first that fails ends the run, so that a write of a
// failed plan never follows and a save never holds a value nobody read. Runs on the Timer seam, so
// its order is tested on virtual time.
#include "app/window/profiletarget.h"
#include "profile/readback.h"

#include <QObject>
#include <optional>
#include <utility>
#include <vector>

namespace tk86 {

class Timer;

enum class ProfileRunEnd {
    Done,       // every request answered
    Failed,     // a request came to no usable reply (outcome says which)
    NotSent,    // the window sent nothing (the port closed, a failed send)
    PortClosed, // the user closed the port
};

struct ProfileRunResult {
    ProfileRunEnd end = ProfileRunEnd::Done;
    int failedStep = -1; // the step that failed
    QString field;       // its field
    QString outcome;     // what it came to, in the status bar's words
    int writesDone = 0;
    profile::Registers registers; // the reads' registers
};

class ProfileRun : public QObject {
    Q_OBJECT
public:
    struct Step {
        std::optional<ProfileRead> read; // a read, else the write
        profile::Write write;
        QString field; // "types", "baud", ... as tk86-cli names them
    };
    // The reads of a profile: types, offsets, the line and, when asked, the address.
    static std::vector<Step> Reads(bool withAddress);
    // A profile's writes in the plan's order (the address last), then the reads of the read-back.
    static std::vector<Step> Apply(const profile::Settings& s);

    using End = ProfileRunEnd;
    using Result = ProfileRunResult;

    ProfileRun(ProfileTarget& target, std::uint8_t station, std::vector<Step> steps,
               QObject* parent = nullptr);

    // The first request goes out from the event loop, once a request still awaited has its reply.
    void Start();
    bool Running() const { return running_; }
    // Ends the run at once, untold: nothing more goes out (the window is going away).
    void Cancel();
    const std::vector<Step>& Steps() const { return steps_; }

    // What each request came to (the window's every request).
    void OnOutcome(const tk86::ProfileOutcome& outcome);
    void OnPortClosed();

signals:
    void Finished(const tk86::ProfileRunResult& result);

private:
    void OnStep();
    void Keep(const Step& step, const std::vector<std::uint16_t>& words);
    // The end is told from the event loop, once the reply's handling has ended.
    void EndSoon(End end, const QString& outcome);
    void Finish(End end, const QString& outcome = QString());

    ProfileTarget& target_;
    std::uint8_t station_;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    // The next request goes out from the event loop, after the reply's handling has ended.
    Timer* stepTimer_;
    bool running_ = false;
    bool awaiting_ = false;
    // A request of someone else's awaited its reply when a step fell due.
    bool waitingForOther_ = false;
    // Within the target's Request: outcomes then are the request before's, or this one failing.
    bool pressing_ = false;
    std::optional<QString> sendFailed_;
    std::optional<std::pair<End, QString>> ending_;
    Result result_;
};

} // namespace tk86
