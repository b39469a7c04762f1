// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The monitor's undo history: what the user typed, pasted, dropped and deleted, step by step.
// Entries appended by the window and "CLR" are no steps. An append only adds text after every
// place a step names, so the steps stay valid across it as they are; when the log drops its
// oldest lines, the steps move with the text, and a step that touched the dropped lines goes
// with every step before it (they can no longer be reached in order).
#include <QString>
#include <deque>
#include <vector>

namespace tk86 {

class MonitorUndo {
public:
    // At `at`, `removed` was replaced by `inserted`.
    struct Edit {
        qsizetype at = 0;
        QString removed;
        QString inserted;
    };
    // Typing and deleting in one place, one character after another, make one step.
    enum class Kind { Other, Typing, Backspace, Delete };
    // One undo step: its edits in the order they were made.
    using Step = std::vector<Edit>;

    void Record(Edit edit, Kind kind = Kind::Other);
    void RecordStep(Step step);
    // The next edit starts a step of its own, e.g. after the caret was moved.
    void CloseStep() { open_ = false; }
    void Clear();

    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    // The step to undo, now on the redo side; the caller reverts its edits, the last first.
    Step TakeUndo();
    // The step to redo, back on the undo side; the caller makes its edits again in order.
    Step TakeRedo();

    // Characters 0 to end were replaced by `added` others, before every step's place.
    void TextDroppedBefore(qsizetype end, qsizetype added);

    // The characters the history may hold; the oldest steps go beyond it.
    void SetCapacity(qsizetype characters);

private:
    static qsizetype SizeOf(const Step& step);
    void Trim();

    std::deque<Step> undo_;  // the newest at the back
    std::vector<Step> redo_; // the next to redo at the back
    qsizetype held_ = 0;
    qsizetype capacity_ = 64 * 1024 * 1024;
    Kind lastKind_ = Kind::Other;
    bool open_ = false;
};

} // namespace tk86
