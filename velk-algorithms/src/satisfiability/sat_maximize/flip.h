// The incremental flip of one variable: the clauses' counts of true literals,
// the unsatisfied-clause list (whose order the search's clause choice depends
// on) and every variable's break count, all kept up to date.
//
// These run in the search loop and are always inlined there. They work on a
// FlipView of raw arrays rather than on the lists, so that its fields stay
// in registers across the stores of the flip.
#pragma once

#include <cstdint>

#include "occurrences.h"

namespace velk_algorithms::satisfiability::sat_maximize {

// What the search keeps of one clause, in one word (32 or 64 bits), so that
// a flip reads and writes a single place per occurrence:
//   - bits 0 to 7: the count of its true literals (clauses have at most 255
//     literals, so the count never carries into the bits above);
//   - bits 8 and up: while the count is 1 or more, the sum of the 0-based
//     variables of its true literals, modulo the width, which is the one
//     true literal's variable when the count is 1; while the count is 0, its
//     position in the unsatisfied list.
// Gaining or losing variable v's true literal adds or takes away
// clause_step(v), except at count 0.
inline constexpr unsigned kClauseStateShift = 8;

template <class ClauseState>
__attribute__((always_inline)) inline ClauseState clause_step(uint64_t v) {
    return static_cast<ClauseState>(v << kClauseStateShift | 1);
}

template <class ClauseState>
__attribute__((always_inline)) inline uint8_t true_count_of(ClauseState state) {
    return static_cast<uint8_t>(state);
}

// The sum, or the position, of the state.
template <class ClauseState>
__attribute__((always_inline)) inline uint64_t state_payload(ClauseState state) {
    return state >> kClauseStateShift;
}

// Break counts (per variable, the clauses whose only true literal is the
// variable's: those its flip would break) in an array of their own, with
// room for every payload masked to `mask`, a power of two less one that
// covers every variable. A clause's state has a payload whatever its count,
// so an update can be made without a branch: by 0 where the count is not 1.
struct DenseBreakCounts {
    uint32_t *counts;
    uint64_t mask;

    __attribute__((always_inline)) uint32_t &of(uint64_t v) const { return counts[v]; }
    __attribute__((always_inline)) void add_if(bool sole, uint64_t payload) const {
        counts[payload & mask] += sole;
    }
    __attribute__((always_inline)) void subtract_if(bool sole, uint64_t payload) const {
        counts[payload & mask] -= sole;
    }
};

// Break counts in the spare word of each variable's positive occurrence
// record, where there is no room for other payloads: updated behind a
// branch.
struct RecordBreakCounts {
    OccurrenceList *pos;

    __attribute__((always_inline)) uint32_t &of(uint64_t v) const { return pos[v].break_count; }
    __attribute__((always_inline)) void add_if(bool sole, uint64_t payload) const {
        if (sole) ++pos[payload].break_count;
    }
    __attribute__((always_inline)) void subtract_if(bool sole, uint64_t payload) const {
        if (sole) --pos[payload].break_count;
    }
};

template <class ClauseState, class BreakCounts>
struct FlipView {
    const OccurrenceList *pos_occurrences;
    const OccurrenceList *neg_occurrences;
    uint8_t *assignment;
    ClauseState *clause_state;
    BreakCounts breaks;
    uint64_t *unsat_clauses;
    uint64_t unsat_length;
};

// Takes the clause at `hole` out of the unsatisfied list: the last element
// moves into its place, and its state learns the new position. When the
// clause is itself the last, the move is onto itself, and the caller's
// store of the clause's new state follows.
template <class ClauseState, class BreakCounts>
__attribute__((always_inline)) inline void remove_unsat(FlipView<ClauseState, BreakCounts> &view,
                                                        uint64_t hole) {
    uint64_t last = view.unsat_length - 1;
    uint64_t moved = view.unsat_clauses[last];
    view.unsat_clauses[hole] = moved;
    view.clause_state[moved] = static_cast<ClauseState>(hole << kClauseStateShift);
    view.unsat_length = last;
}

// Puts clause c, whose count has just fallen to 0, at the end of the list;
// its room was reserved for every clause.
template <class ClauseState, class BreakCounts>
__attribute__((always_inline)) inline void append_unsat(FlipView<ClauseState, BreakCounts> &view,
                                                        uint64_t c) {
    view.clause_state[c] = static_cast<ClauseState>(view.unsat_length << kClauseStateShift);
    view.unsat_clauses[view.unsat_length] = c;
    ++view.unsat_length;
}

// The clauses of `list` gain variable v's true literal. One that had no true
// literal leaves the list, and now breaks if v flips back: returns how many
// did. One whose single true literal was another variable's no longer breaks
// if that variable flips.
template <class ClauseState, class BreakCounts>
__attribute__((always_inline)) inline uint32_t gain_true_literal(
    FlipView<ClauseState, BreakCounts> &view, const OccurrenceList &list, uint64_t v) {
    ClauseState step = clause_step<ClauseState>(v);
    ClauseState *state = view.clause_state;
    uint32_t now_breaking = 0;
    for (uint64_t c : list) {
        ClauseState old = state[c];
        state[c] = old + step;
        uint8_t old_count = true_count_of(old);
        view.breaks.subtract_if(old_count == 1, state_payload(old));
        if (old_count == 0) [[unlikely]] {
            remove_unsat(view, state_payload(old));
            state[c] = step;
            ++now_breaking;
        }
    }
    return now_breaking;
}

// The clauses of `list` lose variable v's true literal. One left with none
// joins the list; one left with a single true literal now breaks if that
// literal's variable flips.
template <class ClauseState, class BreakCounts>
__attribute__((always_inline)) inline void lose_true_literal(
    FlipView<ClauseState, BreakCounts> &view, const OccurrenceList &list, uint64_t v) {
    ClauseState step = clause_step<ClauseState>(v);
    ClauseState *state = view.clause_state;
    for (uint64_t c : list) {
        ClauseState now = state[c] - step;
        state[c] = now;
        uint8_t new_count = true_count_of(now);
        view.breaks.add_if(new_count == 1, state_payload(now));
        if (new_count == 0) [[unlikely]]
            append_unsat(view, c);
    }
}

// Flips variable v (0-based). The negative occurrences are processed first
// whichever way v turns, so a variable turning false removes the clauses it
// satisfies before appending those it breaks, and one turning true appends
// before it removes. A clause never holds both of v's literals, so no other
// clause's single true literal is v's: v's own break count is then exactly
// the clauses it has just satisfied alone.
template <class ClauseState, class BreakCounts>
__attribute__((always_inline)) inline void flip_variable(FlipView<ClauseState, BreakCounts> &view,
                                                         uint64_t v) {
    uint32_t now_breaking;
    if (view.assignment[v] != 0) {
        now_breaking = gain_true_literal(view, view.neg_occurrences[v], v);
        lose_true_literal(view, view.pos_occurrences[v], v);
    } else {
        lose_true_literal(view, view.neg_occurrences[v], v);
        now_breaking = gain_true_literal(view, view.pos_occurrences[v], v);
    }
    view.breaks.of(v) = now_breaking;
    view.assignment[v] ^= 1;
}

}  // namespace velk_algorithms::satisfiability::sat_maximize
