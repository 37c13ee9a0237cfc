// The counting build of the solver (sat_maximize_counting.so): the module's
// sources as they are, charging no fuel and keeping no signature (its
// memory counters stay), with the solver's search wrapped at link time
// (counted_search.cpp) so that the flips it makes are kept and exported.
// The host runs it beside the metered module to learn a solve's flips; the
// metered module is built without any of this.
#pragma once

#include <cstdint>

namespace velk_algorithms::satisfiability::sat_maximize {

// uint64_t: the flips of the call's search. The host stores 0 before a
// call, which stays when the call makes no search (a contradiction found
// by simplification).
inline constexpr char kCountedFlipsName[] = "velk_counted_flips";
// uint8_t, set by the host before a call: non-zero ends the call once its
// set-up is done, before the search, with kSearchWouldRun counted.
inline constexpr char kCountSetUpOnlyName[] = "velk_count_set_up_only";

inline constexpr uint64_t kSearchWouldRun = UINT64_MAX;

}  // namespace velk_algorithms::satisfiability::sat_maximize
