// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A sequence of plain values kept in chunks of 16 KiB: found by index at once, grown at its end and
// shortened at its front by whole chunks, so that the monitor's log, trimmed by megabytes at its
// front, gives back a few hundred chunks instead of moving or freeing its text piece by piece. An
// insert or erase elsewhere moves the values on its shorter side, one by one.
#include <cstddef>
#include <deque>
#include <memory>
#include <type_traits>

namespace tk86 {

template <typename T> class ChunkedArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    static constexpr std::size_t ChunkValues = 16384 / sizeof(T);

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](std::size_t i) { return Slot(head_ + i); }
    const T& operator[](std::size_t i) const { return Slot(head_ + i); }

    void push_back(T value) {
        if (head_ + size_ == chunks_.size() * ChunkValues)
            chunks_.push_back(std::make_unique<T[]>(ChunkValues));
        Slot(head_ + size_++) = value;
    }
    // Inserts count copies of value before position i.
    void insert(std::size_t i, std::size_t count, T value) {
        if (count == 0) return;
        if (i < size_ - i) {
            GrowFront(count);
            for (std::size_t k = 0; k < i; ++k)
                (*this)[k] = (*this)[k + count];
        } else {
            const std::size_t old = size_;
            for (std::size_t k = 0; k < count; ++k)
                push_back(value);
            for (std::size_t k = old; k-- > i;)
                (*this)[k + count] = (*this)[k];
        }
        for (std::size_t k = 0; k < count; ++k)
            (*this)[i + k] = value;
    }
    // Inserts the values from first to last before position i.
    template <typename It> void insert(std::size_t i, It first, It last) {
        const auto count = static_cast<std::size_t>(std::distance(first, last));
        insert(i, count, T{});
        for (std::size_t k = 0; first != last; ++first, ++k)
            (*this)[i + k] = *first;
    }
    void erase(std::size_t from, std::size_t to) {
        const std::size_t count = to - from;
        if (count == 0) return;
        if (from < size_ - to) {
            for (std::size_t k = from; k-- > 0;)
                (*this)[k + count] = (*this)[k];
            DropFront(count);
        } else {
            for (std::size_t k = to; k < size_; ++k)
                (*this)[k - count] = (*this)[k];
            DropBack(count);
        }
    }
    // Empties the array and gives its memory back.
    void clear() {
        std::deque<std::unique_ptr<T[]>>().swap(chunks_);
        head_ = size_ = 0;
    }

private:
    T& Slot(std::size_t at) const { return chunks_[at / ChunkValues][at % ChunkValues]; }
    void GrowFront(std::size_t count) {
        while (head_ < count) {
            chunks_.push_front(std::make_unique<T[]>(ChunkValues));
            head_ += ChunkValues;
        }
        head_ -= count;
        size_ += count;
    }
    void DropFront(std::size_t count) {
        head_ += count;
        size_ -= count;
        for (; head_ >= ChunkValues; head_ -= ChunkValues)
            chunks_.pop_front();
    }
    void DropBack(std::size_t count) {
        size_ -= count;
        while (chunks_.size() > (head_ + size_ + ChunkValues - 1) / ChunkValues)
            chunks_.pop_back();
    }

    std::deque<std::unique_ptr<T[]>> chunks_;
    std::size_t head_ = 0; // the first value's place in the first chunk
    std::size_t size_ = 0;
};

} // namespace tk86
