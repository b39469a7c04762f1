// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A non-decreasing column of offsets, one per line of the monitor's log (where each line starts, in
// characters, in stored bytes or in rows). Entries are kept in 32 bits from a base that moves: adding
// the same amount to every entry after a place touches only the entries on the shorter side of it,
// and dropping the first entries touches only those. So a log trimmed at its front, or grown at its
// end, costs what the change itself is, however many lines it holds. Every offset must stay below
// 2^32, as the monitor's limits keep them.
#include "app/monitor/chunkedarray.h"

#include <QtGlobal>
#include <algorithm>
#include <cstdint>

namespace tk86 {

class OffsetColumn {
public:
    std::size_t Size() const { return v_.size(); }
    qint64 At(std::size_t i) const { return static_cast<std::uint32_t>(v_[i] - base_); }
    qint64 Back() const { return At(v_.size() - 1); }

    void PushBack(qint64 value) { v_.push_back(Stored(value)); }
    // Inserts count entries at i, the k-th of them value(k).
    template <typename F> void Insert(std::size_t i, std::size_t count, F value) {
        v_.insert(i, count, 0);
        for (std::size_t k = 0; k < count; ++k)
            v_[i + k] = Stored(value(k));
    }
    void Erase(std::size_t from, std::size_t to) { v_.erase(from, to); }
    // Adds delta to every entry from i on.
    void AddFrom(std::size_t i, qint64 delta) {
        const auto d = static_cast<std::uint32_t>(delta);
        if (d == 0 || i >= v_.size()) return;
        if (i < v_.size() - i) {
            base_ -= d; // every entry moves ...
            for (std::size_t k = 0; k < i; ++k)
                v_[k] -= d; // ... but those before i, which move back
        } else {
            for (std::size_t k = i; k < v_.size(); ++k)
                v_[k] += d;
        }
    }
    // The first entry greater than value (Size() when none is).
    std::size_t UpperBound(qint64 value) const {
        return Partition([value](qint64 v) { return v <= value; });
    }
    // The first entry not less than value (Size() when none is).
    std::size_t LowerBound(qint64 value) const {
        return Partition([value](qint64 v) { return v < value; });
    }
    // Empties the column and gives its memory back.
    void Reset() {
        v_.clear();
        base_ = 0;
    }

private:
    std::uint32_t Stored(qint64 value) const { return static_cast<std::uint32_t>(value) + base_; }
    template <typename P> std::size_t Partition(P before) const {
        std::size_t low = 0, high = v_.size();
        while (low < high) {
            const std::size_t mid = low + (high - low) / 2;
            if (before(At(mid)))
                low = mid + 1;
            else
                high = mid;
        }
        return low;
    }

    ChunkedArray<std::uint32_t> v_;
    std::uint32_t base_ = 0;
};

} // namespace tk86
