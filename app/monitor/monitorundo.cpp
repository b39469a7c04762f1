// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/monitor/monitorundo.h"

#include <algorithm>

namespace tk86 {

namespace {
// Keeps edits in two stacks of steps, one to undo and one to redo, the newest at the back. A new
// record empties the redo stack and either joins the newest undo step or starts another; taking a
// step moves it to the other stack and hands out a copy. held_ counts the characters of both
// stacks, so whatever adds, grows or drops a step must correct it before Trim compares it with the
// capacity. open_ tells whether the newest undo step may still grow.
constexpr std::size_t MaxSteps = 1000; // as many as anyone undoes; each step costs a little
} // namespace

qsizetype MonitorUndo::SizeOf(const Step& step) {
    qsizetype size = 0;
    for (const Edit& edit : step)
        size += edit.removed.size() + edit.inserted.size();
    return size;
}

void MonitorUndo::Record(Edit edit, Kind kind) {
    // Tested first, so that an edit without effect leaves the redo steps alone.
    if (edit.removed.isEmpty() && edit.inserted.isEmpty()) return;
    for (const Step& step : redo_)
        held_ -= SizeOf(step);
    redo_.clear();
    // open_ is set only when a step has just been pushed, and cleared whenever one is taken or
    // dropped from the back, so back() has a step here.
    if (open_ && kind != Kind::Other && kind == lastKind_ && undo_.back().size() == 1) {
        Edit& last = undo_.back().front();
        // Typing "b" at 5 joins "a" typed at 4, since 4 + 1 = 5. Backspace over 4 after 5 puts its
        // character in front and moves the start to 4; Delete stays at one place and adds behind.
        const bool joins =
            (kind == Kind::Typing && edit.removed.isEmpty() && edit.at == last.at + last.inserted.size()) ||
            (kind == Kind::Backspace && edit.inserted.isEmpty() && last.inserted.isEmpty() &&
             edit.at + edit.removed.size() == last.at) ||
            (kind == Kind::Delete && edit.inserted.isEmpty() && last.inserted.isEmpty() &&
             edit.at == last.at);
        if (joins) {
            held_ += edit.removed.size() + edit.inserted.size();
            if (kind == Kind::Typing) {
                last.inserted += edit.inserted;
            } else if (kind == Kind::Backspace) {
                last.at = edit.at;
                last.removed.prepend(edit.removed);
            } else {
                last.removed += edit.removed;
            }
            Trim();
            return;
        }
    }
    undo_.push_back(Step{std::move(edit)});
    held_ += SizeOf(undo_.back());
    lastKind_ = kind;
    open_ = kind != Kind::Other;
    Trim();
}

void MonitorUndo::RecordStep(Step step) {
    std::erase_if(step, [](const Edit& e) { return e.removed.isEmpty() && e.inserted.isEmpty(); });
    if (step.empty()) return;
    for (const Step& s : redo_)
        held_ -= SizeOf(s);
    redo_.clear();
    held_ += SizeOf(step);
    undo_.push_back(std::move(step));
    // A step recorded whole is closed, so later typing starts its own.
    open_ = false;
    Trim();
}

void MonitorUndo::Clear() {
    undo_.clear();
    redo_.clear();
    held_ = 0;
    open_ = false;
}

MonitorUndo::Step MonitorUndo::TakeUndo() {
    open_ = false;
    if (undo_.empty()) return {};
    Step step = std::move(undo_.back());
    undo_.pop_back();
    // held_ stays as it is, because the step only changes sides.
    redo_.push_back(step);
    return step;
}

MonitorUndo::Step MonitorUndo::TakeRedo() {
    open_ = false;
    if (redo_.empty()) return {};
    Step step = std::move(redo_.back());
    redo_.pop_back();
    undo_.push_back(step);
    return step;
}

void MonitorUndo::TextDroppedBefore(qsizetype end, qsizetype added) {
    open_ = false;
    const auto moves = [&](Step& step) {
        // All edits are tested before one is moved, so a step is never left half shifted.
        for (const Edit& edit : step)
            if (edit.at < end) return false;
        for (Edit& edit : step)
            edit.at += added - end;
        return true;
    };
    // From the step that applies first on each side: the first that cannot move ends that side.
    auto undo = undo_.rbegin();
    while (undo != undo_.rend() && moves(*undo))
        ++undo;
    for (auto it = undo; it != undo_.rend(); ++it)
        held_ -= SizeOf(*it);
    // base() points at the oldest step that could move, so everything older goes.
    undo_.erase(undo_.begin(), undo.base());
    auto redo = redo_.rbegin();
    while (redo != redo_.rend() && moves(*redo))
        ++redo;
    for (auto it = redo; it != redo_.rend(); ++it)
        held_ -= SizeOf(*it);
    redo_.erase(redo_.begin(), redo.base());
}

void MonitorUndo::SetCapacity(qsizetype characters) {
    capacity_ = characters;
    Trim();
}

void MonitorUndo::Trim() {
    // The newest step stays whatever its size, so that the last edit can always be undone.
    while (undo_.size() > 1 && (held_ > capacity_ || undo_.size() > MaxSteps)) {
        held_ -= SizeOf(undo_.front());
        undo_.pop_front();
    }
}

} // namespace tk86
