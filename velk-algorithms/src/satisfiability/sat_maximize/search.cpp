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
    // The front literal's variable and its break count.
    uint64_t front_variable;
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
    for (uint64_t i = 0; i < length; ++i) prefetch_candidate(view, clause_variable(clause[i]));
    std::swap(clause[front], clause[0]);
    uint64_t front_variable = clause_variable(clause[0]);
    uint32_t front_count = view.break_count(front_variable);
    Scores scores{front_count, front_variable, front_variable, front_count};
    for (uint64_t i = 1; i < length; ++i) consider(view, scores, clause_variable(clause[i]));
    return scores;
}

// The same for a clause of three literals, held in registers: the swap's
// stores to the clause would otherwise make every literal be read again.
template <class View>
__attribute__((always_inline)) inline Scores score_three(const View &view, int32_t *clause,
                                                         uint64_t front) {
    uint64_t first = clause_variable(clause[0]);
    uint64_t second = clause_variable(clause[1]);
    uint64_t third = clause_variable(clause[2]);
    prefetch_candidate(view, first);
    prefetch_candidate(view, second);
    prefetch_candidate(view, third);
    std::swap(clause[front], clause[0]);
    uint64_t front_variable = front == 0 ? first : front == 1 ? second : third;
    uint32_t front_count = view.break_count(front_variable);
    Scores scores{front_count, front_variable, front_variable, front_count};
    consider(view, scores, front == 1 ? first : second);
    consider(view, scores, front == 2 ? first : third);
    return scores;
}

// From this many variables on, the per-variable records (48 bytes a
// variable) and the clause records outgrow the nearer caches, and are asked
// for further ahead once a flip is done; below it the asking would cost
// more fuel than it saves time.
constexpr uint64_t kFarApartVariables = uint64_t{1} << 15;

// The variable an iteration flips, and how many clauses its flip breaks.
struct Choice {
    uint64_t variable;
    uint64_t breaks;
};

// Scores the clause that `draw` picked, its literal at `draw`'s position
// going to the front. Almost every clause has three literals: draw % 3 is a
// multiplication where a general remainder is a division.
template <class View>
__attribute__((always_inline)) inline Scores score_picked(const View &view, Clause &clause,
                                                          uint64_t draw) {
    int32_t *literals = clause.data();
    uint64_t length = clause.size();
    return length == 3 ? score_three(view, literals, draw % 3)
                       : score_clause(view, literals, length, draw % length);
}

// The same for a flat clause, three literals being held.
template <class View>
__attribute__((always_inline)) inline Scores score_picked(const View &view, FlatClause &clause,
                                                          uint64_t draw) {
    uint64_t length = clause.size();
    return length == 3 ? score_three(view, clause.held, draw % 3)
                       : score_clause(view, clause.data(), length, draw % length);
}

// The walk probability's draw threshold, adapted at flip 0 and every
// kAdaptationInterval flips after. The probability changes only when it
// adapts, and never reaches 1, so its threshold is worked out then rather
// than at each draw.
class AdaptiveWalk {
public:
    AdaptiveWalk(double improvement_threshold, uint64_t unsat_length)
        : walk_(improvement_threshold, unsat_length) {}

    __attribute__((always_inline)) void adapt_at(uint64_t flips, uint64_t unsat_length) {
        if (flips != next_adaptation_) return;
        walk_.adapt(unsat_length);
        threshold_ = bernoulli_threshold(walk_.probability());
        next_adaptation_ += WalkProbability::kAdaptationInterval;
    }

    uint64_t threshold() const { return threshold_; }

private:
    static_assert(WalkProbability::kWalkProbabilityCeiling < 1.0);
    WalkProbability walk_;
    uint64_t threshold_ = 0;
    uint64_t next_adaptation_ = 0;
};

// The first variable whose flip breaks nothing; failing that, with the walk
// probability (one draw), the front literal's variable, else the first
// that breaks fewest.
__attribute__((always_inline)) inline Choice choose(const Scores &scores, FastRng &rng,
                                                    uint64_t walk_threshold) {
    if (scores.best_count != 0 && rng.next64() < walk_threshold)
        return Choice{scores.front_variable, scores.front_count};
    return Choice{scores.best_variable, scores.best_count};
}

// What to ask for ahead so that a clause's literals are at hand: a list's
// storage (reading its address fetches the record as well), a flat
// clause's record.
__attribute__((always_inline)) inline const void *literals_ahead(const Clause &clause) {
    return clause.data();
}
__attribute__((always_inline)) inline const void *literals_ahead(const FlatClause &clause) {
    return &clause;
}

// Asks for the records of the clause's variables.
template <class View>
__attribute__((always_inline)) inline void prefetch_records(const View &view, uint64_t variable) {
    __builtin_prefetch(&view.pos_occurrences[variable]);
    __builtin_prefetch(&view.neg_occurrences[variable]);
}
template <class View>
__attribute__((always_inline)) inline void prefetch_variables(const View &view,
                                                              const Clause &clause) {
    for (int32_t literal : clause) prefetch_records(view, clause_variable(literal));
}
// Of a flat clause, the three held, in a straight run: a clause of two
// asks for variable 0's as well, a longer one's others are not asked for.
template <class View>
__attribute__((always_inline)) inline void prefetch_variables(const View &view,
                                                              const FlatClause &clause) {
    prefetch_records(view, clause_variable(clause.held[0]));
    prefetch_records(view, clause_variable(clause.held[1]));
    prefetch_records(view, clause_variable(clause.held[2]));
}

// Makes the next iteration's clause draw before this iteration's flip, so
// that the clause record it picks is fetched while the flip runs, and
// returns it. The pick needs the next list length, guessed from the flip's
// breaks and the one clause the flip surely satisfies; a wrong guess (or a
// position the flip rewrites) only wastes the fetch. Positions past the
// current end are not read, their slots not having been written.
template <class View>
__attribute__((always_inline)) inline uint64_t draw_ahead(const View &view, FastRng &rng,
                                                          uint64_t breaks) {
    uint64_t draw = rng.next64();
    uint64_t guessed_length = view.unsat_length + breaks - 1;
    if (guessed_length != 0) {
        uint64_t slot = draw % guessed_length;
        if (slot >= view.unsat_length) slot = view.unsat_length - 1;
        __builtin_prefetch(literals_ahead(view.clauses[view.unsat_clauses[slot]]));
    }
    return draw;
}

// Once a flip is done the list is final, and `draw` (the next iteration's
// clause draw) names the next clause exactly: its variables' records are
// asked for, so that its scoring finds them. The clause after it is drawn
// by the first or the second draw of `rng` from here, as the next
// iteration walks or not: both clause records are asked for, at today's
// list length, on a copy of the stream that the search does not use.
template <class View>
__attribute__((always_inline)) inline void prefetch_after_flip(const View &view, uint64_t draw,
                                                               FastRng rng) {
    // With no clause left the search ends.
    if (view.unsat_length == 0) return;
    prefetch_variables(view, view.clauses[view.unsat_clauses[draw % view.unsat_length]]);
    __builtin_prefetch(&view.clauses[view.unsat_clauses[rng.next64() % view.unsat_length]]);
    __builtin_prefetch(&view.clauses[view.unsat_clauses[rng.next64() % view.unsat_length]]);
}

// The search on one layout of its working data. Everything an iteration
// reads is copied out of the lists into locals, so that it stays in
// registers across the flip's stores. Each iteration picks a clause by the
// draw made the iteration before, scores it, chooses a variable and flips
// it; the budget is checked before the next iteration's satisfaction, so
// that the last flip of the budget is followed by no report.
template <bool kFarApart, class View>
SearchOutcome search_with(SearchState &state, View view, const SearchParameters &parameters,
                          SaveSolution save_solution) {
    if (view.unsat_length == 0) {
        report(save_solution, std::move(state.assignment));
        return SearchOutcome{0, true, 0};
    }
    uint64_t max_flips = parameters.max_flips;
    FastRng rng = state.rng;
    AdaptiveWalk walk(parameters.improvement_threshold, view.unsat_length);
    uint64_t flips = 0;
    uint64_t draw = rng.next64();
    for (;;) {
        auto &clause = view.clauses[view.unsat_clauses[draw % view.unsat_length]];
        Scores scores = score_picked(view, clause, draw);
        walk.adapt_at(flips, view.unsat_length);
        Choice choice = choose(scores, rng, walk.threshold());
        draw = draw_ahead(view, rng, choice.breaks);
        flip_variable(view, choice.variable);
        if constexpr (kFarApart) prefetch_after_flip(view, draw, rng);
        ++flips;

        if (flips == max_flips) {
            state.rng = rng;
            return SearchOutcome{flips, false, view.unsat_length};
        }
        if (view.unsat_length == 0) {
            state.rng = rng;
            report(save_solution, std::move(state.assignment));
            return SearchOutcome{flips, true, 0};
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

// Whether the clauses are laid out flat: laying them out and giving the
// records back costs about 21 fuel a clause, and a flip then saves about 15
// where the variables are far apart (the clause drawn and the one after it
// are a fetch each instead of two) and 2 where they are near. Flat clauses
// pay in time wherever the search is long beside the set-up; the margins
// keep a search that is short beside it (one flip at a million variables)
// within half a percent of its fuel in lists.
bool flat_clauses_pay(uint64_t max_flips, uint64_t num_clauses, uint64_t num_variables) {
    if (num_variables >= kFarApartVariables) return max_flips >= num_clauses + num_clauses / 8;
    return max_flips / 16 >= num_clauses;
}

}  // namespace

SearchOutcome run_search(SearchState &state, const SearchParameters &parameters,
                         SaveSolution save_solution) {
    // Released when the search returns, before the state's other lists.
    SearchWorkspace workspace(state);
    if (workspace.compact_fits()) {
        if (flat_clauses_pay(parameters.max_flips, state.working_clauses.size(),
                             state.assignment.size()))
            return search_on(state, workspace.lay_out_compact(), parameters, save_solution);
        return search_on(state, workspace.lay_out_compact_in_lists(), parameters, save_solution);
    }
    return search_on(state, workspace.lay_out_wide(), parameters, save_solution);
}

}  // namespace velk_algorithms::satisfiability::sat_maximize
