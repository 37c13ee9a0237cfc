// A working clause as the compact layout lays it over the clause's own
// record (24 bytes, as a list's): a clause of up to three literals, nearly
// every one, holds them in the record itself, so that the one fetch that
// reaches the clause reaches its literals; a longer one keeps them in its
// own storage, which the record still names. Literals are read and swapped
// through data() alone, so each clause has one place for them.
#pragma once

#include <cstdint>

namespace velk_algorithms::satisfiability::sat_maximize {

struct FlatClause {
    static constexpr uint32_t kHeldLiterals = 3;

    int32_t held[kHeldLiterals];
    uint32_t length;
    // The clause's own storage, of exactly `length` literals.
    int32_t *storage;

    // A select, not a branch: no block of its own to charge.
    __attribute__((always_inline)) int32_t *data() {
        return length <= kHeldLiterals ? held : storage;
    }
    __attribute__((always_inline)) const int32_t *data() const {
        return length <= kHeldLiterals ? held : storage;
    }
    uint64_t size() const { return length; }
    int32_t &operator[](uint64_t i) { return data()[i]; }
    const int32_t *begin() const { return data(); }
    const int32_t *end() const { return data() + length; }
};

static_assert(sizeof(FlatClause) == 24, "laid over the 24-byte clause records");

}  // namespace velk_algorithms::satisfiability::sat_maximize
