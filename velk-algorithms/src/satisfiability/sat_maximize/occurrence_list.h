// One literal's occurrence list: the working-clause indices that hold it, in
// ascending order, with room beside them for the search's break count.
#pragma once

#include <cstdint>

#include "support/failure.h"
#include "support/list.h"
#include "support/memory.h"

namespace velk_algorithms::satisfiability::sat_maximize {

// Obtains and grows its storage exactly as velk::List<uint64_t> does (the
// memory counters see every request): room for exactly what is reserved, and
// max(2 * room, room + 1, 4) entries when a full list grows, moved by
// reallocation. The record is 24 bytes like a list's, with the length in 32
// bits (no literal occurs in 2^32 clauses, whose records alone would take
// 96 GiB): the other 32 bits hold the search's break count.
class OccurrenceList {
public:
    OccurrenceList() = default;
    OccurrenceList(const OccurrenceList &) = delete;
    OccurrenceList &operator=(const OccurrenceList &) = delete;
    OccurrenceList(OccurrenceList &&other) noexcept
        : data_(other.data_),
          capacity_(other.capacity_),
          length_(other.length_),
          break_count(other.break_count) {
        other.forget();
    }
    OccurrenceList &operator=(OccurrenceList &&other) noexcept {
        if (this != &other) {
            destroy();
            data_ = other.data_;
            capacity_ = other.capacity_;
            length_ = other.length_;
            break_count = other.break_count;
            other.forget();
        }
        return *this;
    }
    ~OccurrenceList() { destroy(); }

    // An empty list with room for exactly `room` entries.
    static OccurrenceList with_capacity(uint64_t room) {
        OccurrenceList list;
        if (room != 0) {
            list.data_ = static_cast<uint64_t *>(velk::obtain(
                velk::request_bytes(room, sizeof(uint64_t), alignof(uint64_t)), alignof(uint64_t)));
            list.capacity_ = room;
        }
        return list;
    }

    uint64_t size() const { return length_; }
    uint64_t capacity() const { return capacity_; }
    const uint64_t *data() const { return data_; }
    const uint64_t *begin() const { return data_; }
    const uint64_t *end() const { return data_ + length_; }

    void push_back(uint64_t clause) {
        if (length_ == capacity_) grow();
        if (length_ == UINT32_MAX) [[unlikely]]
            velk::raise_failure("capacity overflow");
        data_[length_] = clause;
        ++length_;
    }

private:
    void grow() {
        uint64_t room = velk::grown_room(capacity_);
        size_t bytes = velk::request_bytes(room, sizeof(uint64_t), alignof(uint64_t));
        data_ = static_cast<uint64_t *>(
            capacity_ == 0
                ? velk::obtain(bytes, alignof(uint64_t))
                : velk::regrow(data_, capacity_ * sizeof(uint64_t), alignof(uint64_t), bytes));
        capacity_ = room;
    }

    void destroy() {
        if (capacity_ != 0) velk::release(data_, capacity_ * sizeof(uint64_t), alignof(uint64_t));
        forget();
    }

    void forget() {
        data_ = nullptr;
        capacity_ = 0;
        length_ = 0;
        break_count = 0;
    }

    uint64_t *data_ = nullptr;
    uint64_t capacity_ = 0;
    uint32_t length_ = 0;

public:
    // The search's own figure, in the word the length leaves free (see
    // flip.h); 0 until the search sets it up.
    uint32_t break_count = 0;
};

static_assert(sizeof(OccurrenceList) == 24, "the outer lists obtain 24 bytes per variable");

}  // namespace velk_algorithms::satisfiability::sat_maximize
