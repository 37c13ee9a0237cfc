// The counting build's search (flip_count.h): the link option --wrap=S,
// S being run_search's symbol (VELK_RUN_SEARCH_SYMBOL, which the build
// defines), sends the solver's call of run_search here, and __real_S is
// the search itself, unchanged.
#include "../search.h"
#include "flip_count.h"

extern "C" __attribute__((visibility("default"))) uint64_t velk_counted_flips = 0;
extern "C" __attribute__((visibility("default"))) uint8_t velk_count_set_up_only = 0;

namespace velk_algorithms::satisfiability::sat_maximize {

SearchOutcome real_run_search(SearchState &state, const SearchParameters &parameters,
                              SaveSolution save_solution) __asm__("__real_" VELK_RUN_SEARCH_SYMBOL);

SearchOutcome counted_run_search(
    SearchState &state, const SearchParameters &parameters,
    SaveSolution save_solution) __asm__("__wrap_" VELK_RUN_SEARCH_SYMBOL);

SearchOutcome counted_run_search(SearchState &state, const SearchParameters &parameters,
                                 SaveSolution save_solution) {
    if (velk_count_set_up_only != 0) {
        velk_counted_flips = kSearchWouldRun;
        return SearchOutcome{0, false, 0};
    }
    SearchOutcome outcome = real_run_search(state, parameters, save_solution);
    velk_counted_flips = outcome.flips;
    return outcome;
}

}  // namespace velk_algorithms::satisfiability::sat_maximize
