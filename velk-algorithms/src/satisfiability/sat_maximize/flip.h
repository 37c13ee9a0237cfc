// The incremental flip of one variable and the bookkeeping of the
// unsatisfied-clause list, whose order the search's clause choice depends on.
//
// These run in the search loop and are always inlined there. They work on a
// FlipView of raw arrays rather than on the lists: a store to a one-byte
// count may alias any memory, so fields read through the lists would have to
// be reloaded after every count update, while the view's fields stay in
// registers.
#pragma once

#include <cstdint>

#include "search_state.h"

namespace velk_algorithms::satisfiability::sat_maximize {

struct FlipView {
    const OccurrenceList *pos_occurrences;
    const OccurrenceList *neg_occurrences;
    uint8_t *assignment;
    uint8_t *true_count;
    uint64_t *unsat_clauses;
    uint64_t unsat_length;
    uint64_t *unsat_position;
};

// A view of `state`'s storage; valid while the state's lists keep it.
inline FlipView flip_view(SearchState &state) {
    return FlipView{state.pos_occurrences.data(), state.neg_occurrences.data(),
                    state.assignment.data(),      state.true_count.data(),
                    state.unsat_clauses.data(),   state.unsat_clauses.size(),
                    state.unsat_position.data()};
}

// Gives `state`'s unsatisfied list the view's length. The elements already
// stand in the list's room, written through the view; a longer list takes
// them over one by one, each element onto itself, without growing.
inline void settle_unsat_length(SearchState &state, const FlipView &view) {
    velk::List<uint64_t> &list = state.unsat_clauses;
    list.truncate(view.unsat_length);
    while (list.size() < view.unsat_length) list.push_back(list.data()[list.size()]);
}

// Takes clause c, which must be listed, out of the list: the last element
// moves into its place. When c is the last element the moves are onto
// itself and the final store marks it absent, so no test is needed.
__attribute__((always_inline)) inline void remove_unsat(FlipView &view, uint64_t c) {
    uint64_t hole = view.unsat_position[c];
    uint64_t last = view.unsat_length - 1;
    uint64_t moved = view.unsat_clauses[last];
    view.unsat_clauses[hole] = moved;
    view.unsat_position[moved] = hole;
    view.unsat_position[c] = kAbsent;
    view.unsat_length = last;
}

// Puts clause c, which must not be listed, at the end of the list; its room
// was reserved for every clause.
__attribute__((always_inline)) inline void append_unsat(FlipView &view, uint64_t c) {
    view.unsat_position[c] = view.unsat_length;
    view.unsat_clauses[view.unsat_length] = c;
    ++view.unsat_length;
}

// The clauses of `list` gain a true literal; those that had none leave the
// list, in the list's order. Two clauses a step, both read before either
// count is written (a count store may alias the list), with one test for
// the pair: the common path of a step is then a single block. The clauses
// of one list are distinct, so the pair's counts are independent.
__attribute__((always_inline)) inline void gain_true_literal(FlipView &view,
                                                             const OccurrenceList &list) {
    OccurrencePairs entries(list);
    uint8_t *true_count = view.true_count;
    while (!entries.done()) {
        const uint64_t *pair = entries.next();
        uint64_t first = pair[0];
        uint64_t second = pair[1];
        uint8_t first_old = true_count[first];
        uint8_t second_old = true_count[second];
        true_count[first] = static_cast<uint8_t>(first_old + 1);
        true_count[second] = static_cast<uint8_t>(second_old + 1);
        if ((first_old == 0) | (second_old == 0)) [[unlikely]] {
            if (first_old == 0) remove_unsat(view, first);
            if (second_old == 0) remove_unsat(view, second);
        }
    }
    if (entries.has_last()) {
        uint64_t last = entries.last();
        uint8_t old_count = true_count[last];
        true_count[last] = static_cast<uint8_t>(old_count + 1);
        if (old_count == 0) remove_unsat(view, last);
    }
}

// The clauses of `list` lose a true literal; those left with none join the
// list, in the list's order. Stepped by pairs as above.
__attribute__((always_inline)) inline void lose_true_literal(FlipView &view,
                                                             const OccurrenceList &list) {
    OccurrencePairs entries(list);
    uint8_t *true_count = view.true_count;
    while (!entries.done()) {
        const uint64_t *pair = entries.next();
        uint64_t first = pair[0];
        uint64_t second = pair[1];
        uint8_t first_new = static_cast<uint8_t>(true_count[first] - 1);
        uint8_t second_new = static_cast<uint8_t>(true_count[second] - 1);
        true_count[first] = first_new;
        true_count[second] = second_new;
        if ((first_new == 0) | (second_new == 0)) [[unlikely]] {
            if (first_new == 0) append_unsat(view, first);
            if (second_new == 0) append_unsat(view, second);
        }
    }
    if (entries.has_last()) {
        uint64_t last = entries.last();
        uint8_t new_count = static_cast<uint8_t>(true_count[last] - 1);
        true_count[last] = new_count;
        if (new_count == 0) append_unsat(view, last);
    }
}

// Flips variable v (0-based). The negative occurrences are processed first
// whichever way v turns, so a variable turning false removes the clauses it
// satisfies before appending those it breaks, and one turning true appends
// before it removes. The counts change before the assignment byte.
__attribute__((always_inline)) inline void flip_variable(FlipView &view, uint64_t v) {
    if (view.assignment[v] != 0) {
        gain_true_literal(view, view.neg_occurrences[v]);
        lose_true_literal(view, view.pos_occurrences[v]);
    } else {
        lose_true_literal(view, view.neg_occurrences[v]);
        gain_true_literal(view, view.pos_occurrences[v]);
    }
    view.assignment[v] ^= 1;
}

}  // namespace velk_algorithms::satisfiability::sat_maximize
