// The incremental flip of one variable: the clauses' counts of true literals,
// the unsatisfied-clause list (whose order the search's clause choice depends
// on) and every variable's break count (the clauses whose only true literal
// is the variable's: those its flip would break), all kept up to date.
//
// These run in the search loop and are always inlined there. They work on a
// view of raw arrays rather than on the lists, so that its fields stay in
// registers across the flip's stores. Two views lay the same data out
// differently (search_layout.h); the flip is written once for both.
//
// Each clause has one word of state, so that a flip reads and writes a single
// place per occurrence. Its low 8 bits count the clause's true literals
// (clauses have at most 255 literals, so the count never carries into the
// bits above); above them lies a payload that is, while the count is 1 or
// more, the sum of the 0-based variables of its true literals, which is the
// one true literal's variable when the count is 1. Gaining or losing
// variable v's true literal adds or takes away step(v).
#pragma once

#include <cstdint>

#include "flat_clause.h"
#include "occurrences.h"

namespace velk_algorithms::satisfiability::sat_maximize {

__attribute__((always_inline)) inline uint8_t true_count_of(uint64_t state) {
    return static_cast<uint8_t>(state);
}

// 32-bit states whose payload is the top `payload_bits` bits, so that the sum
// runs modulo 2^payload_bits, which covers every variable, and a shift alone
// extracts it: a payload always indexes the break counts, which are updated
// without a branch (by 0 where the count is not 1). A clause that has no
// true literal has payload 0 and its position in its own array. The clauses
// are laid out flat (FlatClause) or left in their lists (Clause).
template <class ClauseRecord>
struct CompactViewOn {
    ClauseRecord *clauses;
    const OccurrenceList *pos_occurrences;
    const OccurrenceList *neg_occurrences;
    uint8_t *assignment;
    uint32_t *clause_state;
    uint32_t *break_counts;  // 2^payload_bits of them
    uint32_t *unsat_clauses;
    uint32_t *unsat_position;
    uint64_t unsat_length;
    unsigned payload_shift;  // 32 - payload_bits, at least 8

    using State = uint32_t;

    __attribute__((always_inline)) State step(uint64_t v) const {
        return static_cast<State>(v << payload_shift | 1);
    }
    __attribute__((always_inline)) uint64_t payload(State state) const {
        return state >> payload_shift;
    }
    __attribute__((always_inline)) uint32_t &break_count(uint64_t v) const {
        return break_counts[v];
    }
    __attribute__((always_inline)) void add_break_if(bool sole, State state) const {
        break_counts[payload(state)] += sole;
    }
    __attribute__((always_inline)) void remove_break_if(bool sole, State state) const {
        break_counts[payload(state)] -= sole;
    }

    // Takes clause c, which is listed, out of the list: the last element
    // moves into its place (onto itself when c is the last). Its state has
    // already taken the step (its payload was 0).
    __attribute__((always_inline)) void remove_unsat(uint64_t c, State, State) {
        uint32_t hole = unsat_position[c];
        uint64_t last = unsat_length - 1;
        uint32_t moved = unsat_clauses[last];
        unsat_clauses[hole] = moved;
        unsat_position[moved] = hole;
        unsat_length = last;
    }

    // Puts clause c, whose count has just fallen to 0, at the end of the
    // list; its room was reserved for every clause.
    __attribute__((always_inline)) void append_unsat(uint64_t c) {
        unsat_position[c] = static_cast<uint32_t>(unsat_length);
        unsat_clauses[unsat_length] = static_cast<uint32_t>(c);
        ++unsat_length;
    }
};
using CompactView = CompactViewOn<FlatClause>;
using CompactListView = CompactViewOn<Clause>;

// 64-bit states, for what the compact layout cannot hold: the payload lies
// above the count's byte, and a clause that has no true literal has its
// position as payload. The break counts are the spare words of the positive
// occurrence records, where there is no room for other payloads: updated
// behind a branch.
struct WideView {
    Clause *clauses;
    const OccurrenceList *pos_occurrences;
    const OccurrenceList *neg_occurrences;
    uint8_t *assignment;
    uint64_t *clause_state;
    OccurrenceList *break_records;
    uint64_t *unsat_clauses;
    uint64_t unsat_length;

    using State = uint64_t;
    static constexpr unsigned kPayloadShift = 8;

    __attribute__((always_inline)) State step(uint64_t v) const { return v << kPayloadShift | 1; }
    __attribute__((always_inline)) static uint64_t payload(State state) {
        return state >> kPayloadShift;
    }
    __attribute__((always_inline)) uint32_t &break_count(uint64_t v) const {
        return break_records[v].break_count;
    }
    __attribute__((always_inline)) void add_break_if(bool sole, State state) const {
        if (sole) ++break_records[payload(state)].break_count;
    }
    __attribute__((always_inline)) void remove_break_if(bool sole, State state) const {
        if (sole) --break_records[payload(state)].break_count;
    }

    // As CompactView's, the position being the old state's payload, which
    // `step` then replaces (after the move, in case c is the last).
    __attribute__((always_inline)) void remove_unsat(uint64_t c, State old, State step) {
        uint64_t hole = payload(old);
        uint64_t last = unsat_length - 1;
        uint64_t moved = unsat_clauses[last];
        unsat_clauses[hole] = moved;
        clause_state[moved] = hole << kPayloadShift;
        unsat_length = last;
        clause_state[c] = step;
    }

    __attribute__((always_inline)) void append_unsat(uint64_t c) {
        clause_state[c] = unsat_length << kPayloadShift;
        unsat_clauses[unsat_length] = c;
        ++unsat_length;
    }
};

// The clauses of `list` gain variable v's true literal. One that had no true
// literal leaves the list, and now breaks if v flips back: returns how many
// did. One whose single true literal was another variable's no longer breaks
// if that variable flips. Two entries a step up to an end fixed before the
// first, the second read before the first's stores.
template <class View>
__attribute__((always_inline)) inline uint32_t gain_true_literal(View &view,
                                                                 const OccurrenceList &list,
                                                                 uint64_t v) {
    using State = typename View::State;
    State step = view.step(v);
    State *state = view.clause_state;
    uint32_t now_breaking = 0;
    auto gain = [&](uint64_t c) __attribute__((always_inline)) {
        State old = state[c];
        state[c] = old + step;
        uint8_t old_count = true_count_of(old);
        view.remove_break_if(old_count == 1, old);
        if (old_count == 0) [[unlikely]] {
            view.remove_unsat(c, old, step);
            ++now_breaking;
        }
    };
    OccurrencePairs entries(list);
    while (!entries.done()) {
        const uint64_t *pair = entries.next();
        uint64_t second = pair[1];
        gain(pair[0]);
        gain(second);
    }
    if (entries.has_last()) gain(entries.last());
    return now_breaking;
}

// The clauses of `list` lose variable v's true literal. One left with none
// joins the list; one left with a single true literal now breaks if that
// literal's variable flips. Stepped as above.
template <class View>
__attribute__((always_inline)) inline void lose_true_literal(View &view, const OccurrenceList &list,
                                                             uint64_t v) {
    using State = typename View::State;
    State step = view.step(v);
    State *state = view.clause_state;
    auto lose = [&](uint64_t c) __attribute__((always_inline)) {
        State now = state[c] - step;
        state[c] = now;
        uint8_t new_count = true_count_of(now);
        view.add_break_if(new_count == 1, now);
        if (new_count == 0) [[unlikely]]
            view.append_unsat(c);
    };
    OccurrencePairs entries(list);
    while (!entries.done()) {
        const uint64_t *pair = entries.next();
        uint64_t second = pair[1];
        lose(pair[0]);
        lose(second);
    }
    if (entries.has_last()) lose(entries.last());
}

// Flips variable v (0-based). The negative occurrences are processed first
// whichever way v turns, so a variable turning false removes the clauses it
// satisfies before appending those it breaks, and one turning true appends
// before it removes. A clause never holds both of v's literals, so no other
// clause's single true literal is v's: v's own break count is then exactly
// the clauses it has just satisfied alone.
template <class View>
__attribute__((always_inline)) inline void flip_variable(View &view, uint64_t v) {
    uint32_t now_breaking;
    if (view.assignment[v] != 0) {
        now_breaking = gain_true_literal(view, view.neg_occurrences[v], v);
        lose_true_literal(view, view.pos_occurrences[v], v);
    } else {
        lose_true_literal(view, view.neg_occurrences[v], v);
        now_breaking = gain_true_literal(view, view.pos_occurrences[v], v);
    }
    view.break_count(v) = now_breaking;
    view.assignment[v] ^= 1;
}

}  // namespace velk_algorithms::satisfiability::sat_maximize
