// The search's working data, laid over the storage that set-up obtained for
// the state, so that the search allocates nothing. From the layout on,
// unsat_position and true_count no longer hold what their names say; a view
// is valid while the state's lists keep their storage.
#pragma once

#include "flip.h"
#include "search_state.h"

namespace velk_algorithms::satisfiability::sat_maximize {

// 32-bit clause states in the first half of unsat_position's storage, and
// the break counts in a dense array in its second half.
using CompactView = FlipView<uint32_t, DenseBreakCounts>;
// 64-bit clause states in place of unsat_position's entries, and the break
// counts in the positive occurrence records.
using WideView = FlipView<uint64_t, RecordBreakCounts>;

// Whether the compact layout holds `state`: every variable and every
// position fits a state's 24 bits above its count, and the clauses' storage
// leaves room for a break count per masked payload.
bool compact_layout_fits(const SearchState &state);

// Each clause's state from its true count (and, when listed, its position),
// and every variable's break count. The unsatisfied list stays as set-up
// left it. lay_out_compact requires compact_layout_fits.
CompactView lay_out_compact(SearchState &state);
WideView lay_out_wide(SearchState &state);

// Gives `state`'s unsatisfied list the view's length. The elements already
// stand in the list's room, written through the view; a longer list takes
// them over one by one, each element onto itself, without growing.
inline void settle_unsat_length(SearchState &state, uint64_t unsat_length) {
    velk::List<uint64_t> &list = state.unsat_clauses;
    list.truncate(unsat_length);
    while (list.size() < unsat_length) list.push_back(list.data()[list.size()]);
}

}  // namespace velk_algorithms::satisfiability::sat_maximize
