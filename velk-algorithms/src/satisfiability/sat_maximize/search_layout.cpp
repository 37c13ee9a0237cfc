#include "search_layout.h"

#include <cstring>

#include "support/failure.h"

namespace velk_algorithms::satisfiability::sat_maximize {

namespace {

constexpr uint64_t kCompactPayloadLimit = uint64_t{1} << (32 - kClauseStateShift);

uint64_t variable_index(int32_t literal) {
    uint32_t bits = static_cast<uint32_t>(literal);
    return uint64_t{literal > 0 ? bits : 0u - bits} - 1;
}

// The smallest power of two at least n, less one.
uint64_t covering_mask(uint64_t n) {
    uint64_t mask = 0;
    while (mask < n - 1) mask = mask << 1 | 1;
    return mask;
}

// Clause c's state as set-up left it: its count, and the sum of its true
// variables, or its position when it has none.
uint64_t initial_state(const SearchState &state, uint64_t c) {
    uint8_t count = state.true_count[c];
    if (count == 0) return state.unsat_position[c] << kClauseStateShift;
    const uint8_t *assignment = state.assignment.data();
    uint64_t sum = 0;
    for (int32_t literal : state.working_clauses[c])
        if ((assignment[variable_index(literal)] != 0) == (literal > 0))
            sum += variable_index(literal);
    return sum << kClauseStateShift | count;
}

}  // namespace

bool compact_layout_fits(const SearchState &state) {
    uint64_t num_variables = state.assignment.size();
    uint64_t num_clauses = state.working_clauses.size();
    return num_variables != 0 && num_variables <= kCompactPayloadLimit &&
           num_clauses <= kCompactPayloadLimit && covering_mask(num_variables) < num_clauses;
}

CompactView lay_out_compact(SearchState &state) {
    uint64_t num_clauses = state.working_clauses.size();
    // unsat_position's storage, 8 bytes a clause, is taken over as bytes:
    // each 32-bit state is written no later than the 64-bit position it
    // replaces is read, and the break counts go above the states.
    auto *storage = reinterpret_cast<unsigned char *>(state.unsat_position.data());
    for (uint64_t c = 0; c < num_clauses; ++c) {
        auto word = static_cast<uint32_t>(initial_state(state, c));
        std::memcpy(storage + 4 * c, &word, sizeof word);
    }
    auto *clause_state = reinterpret_cast<uint32_t *>(storage);
    auto *counts = reinterpret_cast<uint32_t *>(storage + 4 * num_clauses);
    uint64_t mask = covering_mask(state.assignment.size());
    std::memset(counts, 0, (mask + 1) * sizeof(uint32_t));
    for (uint64_t c = 0; c < num_clauses; ++c)
        if (true_count_of(clause_state[c]) == 1) ++counts[state_payload(clause_state[c])];
    return CompactView{state.pos_occurrences.data(),   state.neg_occurrences.data(),
                       state.assignment.data(),        clause_state,
                       DenseBreakCounts{counts, mask}, state.unsat_clauses.data(),
                       state.unsat_clauses.size()};
}

WideView lay_out_wide(SearchState &state) {
    uint64_t num_clauses = state.working_clauses.size();
    // Positions must fit above the count's byte.
    if (num_clauses > UINT64_MAX >> kClauseStateShift) [[unlikely]]
        velk::raise_failure("too many working clauses for the search's clause states");
    OccurrenceList *pos = state.pos_occurrences.data();
    for (uint64_t v = 0; v < state.pos_occurrences.size(); ++v) pos[v].break_count = 0;
    uint64_t *clause_state = state.unsat_position.data();
    for (uint64_t c = 0; c < num_clauses; ++c) {
        clause_state[c] = initial_state(state, c);
        if (true_count_of(clause_state[c]) == 1) ++pos[state_payload(clause_state[c])].break_count;
    }
    return WideView{pos,
                    state.neg_occurrences.data(),
                    state.assignment.data(),
                    clause_state,
                    RecordBreakCounts{pos},
                    state.unsat_clauses.data(),
                    state.unsat_clauses.size()};
}

}  // namespace velk_algorithms::satisfiability::sat_maximize
