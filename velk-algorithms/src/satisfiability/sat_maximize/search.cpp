#include "search.h"

#include <utility>

#include "bernoulli_draw.h"
#include "flip.h"
#include "report.h"
#include "search_layout.h"
#include "walk_probability.h"

namespace velk_algorithms::satisfiability::sat_maximize {

namespace {

// The loop's helpers are all forced inline: a call would flush the metering
// counters and cost more than the work of most of them.

// The outcome of scoring the chosen clause.
struct Scores {
    // Smallest break count and the first variable that has it.
    uint32_t best_count;
    uint64_t best_variable;
    // Break count of the front literal's variable.
    uint32_t front_count;
};

// Asks for the lists that the flip would walk if it chose the candidate,
// before any is read: they are scattered. Reading the lists' addresses
// fetches the variable's records as well.
template <class View>
__attribute__((always_inline)) inline void prefetch_candidate(const View &view, uint64_t variable) {
    __builtin_prefetch(view.pos_occurrences[variable].data());
    __builtin_prefetch(view.neg_occurrences[variable].data());
}

// Takes `variable` as the best so far when its break count is smaller.
template <class View>
__attribute__((always_inline)) inline void consider(const View &view, Scores &scores,
                                                    uint64_t variable) {
    uint32_t count = view.break_count(variable);
    if (count < scores.best_count) {
        scores.best_count = count;
        scores.best_variable = variable;
    }
}

// Swaps the literal at `front` to position 0 of the clause, then scores its
// variables in their new order by the break counts that the flip keeps,
// ties going to the earliest.
template <class View>
__attribute__((always_inline)) inline Scores score_clause(const View &view, int32_t *clause,
                                                          uint64_t length, uint64_t front) {
    for (uint64_t i = 0; i < length; ++i) prefetch_candidate(view, variable_index(clause[i]));
    std::swap(clause[front], clause[0]);
    uint64_t front_variable = variable_index(clause[0]);
    uint32_t front_count = view.break_count(front_variable);
    Scores scores{front_count, front_variable, front_count};
    for (uint64_t i = 1; i < length; ++i) consider(view, scores, variable_index(clause[i]));
    return scores;
}

// The same for a clause of three literals, held in registers: the swap's
// stores to the clause would otherwise make every literal be read again.
template <class View>
__attribute__((always_inline)) inline Scores score_three(const View &view, int32_t *clause,
                                                         uint64_t front) {
    uint64_t first = variable_index(clause[0]);
    uint64_t second = variable_index(clause[1]);
    uint64_t third = variable_index(clause[2]);
    prefetch_candidate(view, first);
    prefetch_candidate(view, second);
    prefetch_candidate(view, third);
    std::swap(clause[front], clause[0]);
    uint64_t front_variable = front == 0 ? first : front == 1 ? second : third;
    uint32_t front_count = view.break_count(front_variable);
    Scores scores{front_count, front_variable, front_count};
    consider(view, scores, front == 1 ? first : second);
    consider(view, scores, front == 2 ? first : third);
    return scores;
}

// From this many variables on, the per-variable records (48 bytes a
// variable) and the clause records outgrow the nearer caches, and are asked
// for further ahead once a flip is done; below it the asking would cost
// more fuel than it saves time.
constexpr uint64_t kFarApartVariables = uint64_t{1} << 15;

// Once a flip is done the list is final, and `next_draw` (the next
// iteration's draw, with the stream after it in `after_draw`) names the next
// clause exactly: its variables' records are asked for, so that its scoring
// finds them. The clause after it is drawn by the first or the second draw
// after `next_draw`, as the next iteration walks or not: both clause
// records are asked for, at today's list length.
template <class View>
__attribute__((always_inline)) inline void prefetch_after_flip(const View &view,
                                                               const Clause *clauses,
                                                               uint64_t next_draw,
                                                               FastRng after_draw) {
    // With no clause left the next iteration ends the search.
    if (view.unsat_length == 0) return;
    const Clause &next = clauses[view.unsat_clauses[next_draw % view.unsat_length]];
    for (int32_t literal : next) {
        __builtin_prefetch(&view.pos_occurrences[variable_index(literal)]);
        __builtin_prefetch(&view.neg_occurrences[variable_index(literal)]);
    }
    __builtin_prefetch(&clauses[view.unsat_clauses[after_draw.next64() % view.unsat_length]]);
    __builtin_prefetch(&clauses[view.unsat_clauses[after_draw.next64() % view.unsat_length]]);
}

// The search on one layout of its working data. Everything an iteration
// reads is copied out of the lists into locals, so that it stays in
// registers across the flip's stores.
template <bool kFarApart, class View>
SearchOutcome search_with(SearchState &state, View view, const SearchParameters &parameters,
                          SaveSolution save_solution) {
    Clause *clauses = state.working_clauses.data();
    uint64_t max_flips = parameters.max_flips;
    FastRng rng = state.rng;
    WalkProbability walk(parameters.improvement_threshold, view.unsat_length);
    // The walk probability changes only when it adapts, and never reaches 1,
    // so its draw's threshold is worked out then rather than at each draw.
    static_assert(WalkProbability::kWalkProbabilityCeiling < 1.0);
    uint64_t walk_threshold = 0;
    // The flip count at which the walk probability next adapts: flips %
    // interval == 0 without the remainder.
    uint64_t next_adaptation = 0;
    uint64_t flips = 0;
    // The next clause draw, made one iteration early so that its clause can
    // be fetched ahead (below), with the stream as it stands after it; `rng`
    // takes it over only when the iteration that uses it begins.
    FastRng after_draw = rng;
    uint64_t next_draw = after_draw.next64();

    for (;;) {
        if (view.unsat_length == 0) {
            state.rng = rng;
            settle_unsat_length(state, view.unsat_length);
            report(save_solution, std::move(state.assignment));
            return SearchOutcome{flips, true};
        }

        uint64_t r = next_draw;
        rng = after_draw;
        Clause &clause = clauses[view.unsat_clauses[r % view.unsat_length]];
        int32_t *literals = clause.data();
        uint64_t length = clause.size();
        // Almost every clause has three literals: r % 3 is a multiplication
        // where a general remainder is a division.
        Scores scores = length == 3 ? score_three(view, literals, r % 3)
                                    : score_clause(view, literals, length, r % length);

        if (flips == next_adaptation) {
            walk.adapt(view.unsat_length);
            walk_threshold = bernoulli_threshold(walk.probability());
            next_adaptation += WalkProbability::kAdaptationInterval;
        }

        uint64_t flipped = scores.best_variable;
        uint64_t breaks = scores.best_count;
        if (scores.best_count != 0 && rng.next64() < walk_threshold) {
            flipped = variable_index(literals[0]);
            breaks = scores.front_count;
        }

        // The next iteration's clause record is fetched while this flip
        // runs. Its position needs the next draw, which is already fixed,
        // and the next list length, guessed from the breaks and the one
        // clause this flip surely satisfies; a wrong guess (or a position
        // the flip rewrites) only wastes the fetch. Positions past the
        // current end are not read, their slots not having been written.
        after_draw = rng;
        next_draw = after_draw.next64();
        uint64_t guessed_length = view.unsat_length + breaks - 1;
        if (guessed_length != 0) {
            uint64_t slot = next_draw % guessed_length;
            if (slot >= view.unsat_length) slot = view.unsat_length - 1;
            __builtin_prefetch(clauses[view.unsat_clauses[slot]].data());
        }

        flip_variable(view, flipped);
        if constexpr (kFarApart) prefetch_after_flip(view, clauses, next_draw, after_draw);

        ++flips;
        if (flips == max_flips) {
            state.rng = rng;
            settle_unsat_length(state, view.unsat_length);
            return SearchOutcome{flips, false};
        }
    }
}

// The search on `view`, asking further ahead when the variables are far
// apart.
template <class View>
SearchOutcome search_on(SearchState &state, View view, const SearchParameters &parameters,
                        SaveSolution save_solution) {
    if (state.assignment.size() >= kFarApartVariables)
        return search_with<true>(state, view, parameters, save_solution);
    return search_with<false>(state, view, parameters, save_solution);
}

}  // namespace

SearchOutcome run_search(SearchState &state, const SearchParameters &parameters,
                         SaveSolution save_solution) {
    if (compact_layout_fits(state))
        return search_on(state, lay_out_compact(state), parameters, save_solution);
    return search_on(state, lay_out_wide(state), parameters, save_solution);
}

}  // namespace velk_algorithms::satisfiability::sat_maximize
