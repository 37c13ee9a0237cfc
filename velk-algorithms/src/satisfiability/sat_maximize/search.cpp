#include "search.h"

#include <utility>

#include "bernoulli_draw.h"
#include "flip.h"
#include "report.h"

namespace velk_algorithms::satisfiability::sat_maximize {

namespace {

// Everything an iteration reads, copied out of the lists so that it stays in
// registers across the one-byte count stores (which may alias any memory).
struct Loop {
    FlipView view;
    Clause *clauses;
    uint64_t num_clauses;
};

// 0-based variable of a literal; working literals are never -2^31.
__attribute__((always_inline)) inline uint64_t variable_of(int32_t literal) {
    return static_cast<uint64_t>(literal > 0 ? literal : -literal) - 1;
}

// r mod length. Almost every clause has three literals, and a remainder by
// a constant is a multiplication where a general one is a division.
__attribute__((always_inline)) inline uint64_t position_in_clause(uint64_t r, uint64_t length) {
    return length == 3 ? r % 3 : r % length;
}

}  // namespace

SearchOutcome run_search(SearchState &state, const SearchParameters &parameters,
                         SaveSolution save_solution) {
    Loop loop{flip_view(state), state.working_clauses.data(), state.working_clauses.size()};
    FlipView &view = loop.view;
    FastRng rng = state.rng;
    WalkProbability walk(parameters.improvement_threshold, view.unsat_length);
    uint64_t flips = 0;

    for (;;) {
        if (view.unsat_length == 0) {
            state.rng = rng;
            settle_unsat_length(state, view);
            report(save_solution, std::move(state.assignment));
            return SearchOutcome{flips, true};
        }

        uint64_t r = rng.next64();
        uint64_t chosen = view.unsat_clauses[r % view.unsat_length];
        Clause &clause = loop.clauses[chosen];
        int32_t *literals = clause.data();
        uint64_t length = clause.size();
        uint64_t front = position_in_clause(r, length);
        int32_t swapped = literals[front];
        literals[front] = literals[0];
        literals[0] = swapped;

        // Every literal of an unsatisfied clause is false, so the polarity
        // that is true for its variable is the literal's negation: the
        // clauses that a flip could break are those of -literal.
        uint64_t best_count = loop.num_clauses;
        uint64_t best_variable = 0;
        for (uint64_t i = 0; i < length; ++i) {
            int32_t literal = literals[i];
            uint64_t v = variable_of(literal);
            const OccurrenceList &breakable =
                literal > 0 ? view.neg_occurrences[v] : view.pos_occurrences[v];
            const uint64_t *occurrence = breakable.data();
            const uint64_t *end = occurrence + breakable.size();
            // A count that reaches the best so far cannot win: stop there.
            uint64_t count = 0;
            for (; occurrence != end && count < best_count; ++occurrence)
                count += view.true_count[*occurrence] == 1;
            if (count < best_count) {
                best_count = count;
                best_variable = v;
                if (count == 0) break;
            }
        }

        if (flips % WalkProbability::kAdaptationInterval == 0) walk.adapt(view.unsat_length);

        uint64_t flipped = best_variable;
        if (best_count != 0 && bernoulli_draw(rng, walk.probability()))
            flipped = variable_of(literals[0]);
        flip_variable(view, flipped);

        ++flips;
        if (flips == parameters.max_flips) {
            state.rng = rng;
            settle_unsat_length(state, view);
            return SearchOutcome{flips, false};
        }
    }
}

}  // namespace velk_algorithms::satisfiability::sat_maximize
