// The search's working data, laid over the storage that set-up obtained for
// the state, so that the search allocates nothing. From the layout on,
// unsat_clauses, unsat_position and true_count no longer hold what their
// names say (only unsat_clauses' length, settled at the end, stays
// meaningful); a view is valid while the state's lists keep their storage.
#pragma once

#include "flip.h"
#include "search_state.h"

namespace velk_algorithms::satisfiability::sat_maximize {

// Whether the compact layout holds `state`: the payload bits that cover every
// variable leave 8 bits for the count, every position fits 32 bits, and
// unsat_position's storage, 8 bytes a clause, has room for the 32-bit states
// and a break count per payload.
bool compact_layout_fits(const SearchState &state);

// CompactView: the states, then the break counts, in unsat_position's
// storage; the 32-bit unsatisfied list, then the positions, in
// unsat_clauses'. Requires compact_layout_fits.
CompactView lay_out_compact(SearchState &state);

// WideView: the states in place of unsat_position's entries, the break
// counts in the positive occurrence records, the list as set-up left it.
WideView lay_out_wide(SearchState &state);

// Gives `state`'s unsatisfied list the view's length, without growing: its
// room was reserved for every clause.
inline void settle_unsat_length(SearchState &state, uint64_t unsat_length) {
    velk::List<uint64_t> &list = state.unsat_clauses;
    list.truncate(unsat_length);
    while (list.size() < unsat_length) list.push_back(0);
}

}  // namespace velk_algorithms::satisfiability::sat_maximize
