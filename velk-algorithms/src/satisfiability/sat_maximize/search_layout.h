// The search's working data and the storage it lives in. The search
// allocates nothing: its clause states, break counts, unsatisfied list and
// positions are laid over the storage of the three lists that set-up built
// last, which the workspace takes over from the state. From the layout on
// that storage holds what the view names, no longer set-up's lists; a view
// is valid while the workspace and the state's other lists live. The layout
// also rewrites every literal of the working clauses as its 0-based variable
// (read with clause_variable): the search reads no literal's sign. The
// compact layout lays each working clause's record out flat (flat_clause.h)
// and gives the records back as the clauses' when the workspace ends.
#pragma once

#include <cstdint>

#include "flip.h"
#include "search_state.h"

namespace velk_algorithms::satisfiability::sat_maximize {

// The 0-based variable that a laid-out clause's entry holds, as the bits of
// an unsigned 32-bit word (variables run to 2^31).
__attribute__((always_inline)) inline uint64_t clause_variable(int32_t entry) {
    return static_cast<uint32_t>(entry);
}

class SearchWorkspace {
public:
    // Takes over `state`'s true_count, unsat_clauses and unsat_position,
    // leaving them empty; the workspace reads the state's clauses,
    // occurrence lists and assignment, and must not outlive it. Released
    // in the order the state would release them.
    explicit SearchWorkspace(SearchState &state);
    ~SearchWorkspace();
    SearchWorkspace(const SearchWorkspace &) = delete;
    SearchWorkspace &operator=(const SearchWorkspace &) = delete;

    // Whether the compact layout holds the state: the payload bits that
    // cover every variable leave 8 bits for the count, every position fits
    // 32 bits, and the clause words, 8 bytes a clause, have room for the
    // 32-bit states and a break count per payload.
    bool compact_fits() const;

    // CompactView: the states, then the break counts, in the clause words;
    // the 32-bit unsatisfied list, then the positions, in the list words;
    // the clauses flat in their records. Requires compact_fits; raises an
    // internal failure for a clause with room beyond its length, which its
    // flat record could not give back.
    CompactView lay_out_compact();

    // The same with the clauses left in their lists.
    CompactListView lay_out_compact_in_lists();

    // WideView: the states in the clause words, the break counts in the
    // positive occurrence records, the list where set-up left it in the
    // list words.
    WideView lay_out_wide();

private:
    template <class ClauseRecord>
    CompactViewOn<ClauseRecord> lay_out_compact_on();

    SearchState &state_;
    // Set-up's true counts, one byte a clause, read by the layout.
    velk::List<uint8_t> true_count_;
    // 8 bytes a clause each: set-up's unsatisfied list (its length the
    // number listed) and its positions, until laid out.
    velk::List<uint64_t> list_words_;
    velk::List<uint64_t> clause_words_;
    // Whether the working clauses' records are laid out flat.
    bool flat_clauses_ = false;
};

}  // namespace velk_algorithms::satisfiability::sat_maximize
