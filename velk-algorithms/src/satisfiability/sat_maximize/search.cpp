#include "search.h"

#include <utility>

#include "bernoulli_draw.h"
#include "flip.h"
#include "report.h"
#include "walk_probability.h"

namespace velk_algorithms::satisfiability::sat_maximize {

namespace {

// The loop's helpers are all forced inline: a call would flush the metering
// counters and cost more than the work of most of them.

// 0-based variable of a literal. The magnitude is taken unsigned, so that
// -2^31 names variable 2^31 (there may be that many).
__attribute__((always_inline)) inline uint64_t variable_of(int32_t literal) {
    uint32_t bits = static_cast<uint32_t>(literal);
    return uint64_t{literal > 0 ? bits : 0u - bits} - 1;
}

// Every literal of an unsatisfied clause is false, so the polarity that is
// true for its variable is the literal's negation: the clauses that flipping
// the variable could break are those of -literal, and the clauses it
// satisfies are those of the literal.
__attribute__((always_inline)) inline const OccurrenceList &breakable_by(const FlipView &view,
                                                                         int32_t literal) {
    return literal > 0 ? view.neg_occurrences[variable_of(literal)]
                       : view.pos_occurrences[variable_of(literal)];
}

__attribute__((always_inline)) inline const OccurrenceList &satisfied_by(const FlipView &view,
                                                                         int32_t literal) {
    return literal > 0 ? view.pos_occurrences[variable_of(literal)]
                       : view.neg_occurrences[variable_of(literal)];
}

// The clauses of `list` whose only true literal is the variable's: those its
// flip would break. Every clause of the list holds that true literal, so a
// count of exactly 1 is a count below 2, which is a compare and an add with
// carry where equality needs a flag set into a register. Once the count
// reaches `limit` the variable cannot win and counting may stop, with any
// result of at least `limit`; the test is made once per pair of clauses.
__attribute__((always_inline)) inline uint64_t break_count(const uint8_t *true_count,
                                                           const OccurrenceList &list,
                                                           uint64_t limit) {
    const uint64_t *occurrence = list.data();
    const uint64_t *end = occurrence + list.size();
    uint64_t count = 0;
    while (end - occurrence >= 2) {
        count += true_count[occurrence[0]] < 2;
        count += true_count[occurrence[1]] < 2;
        occurrence += 2;
        if (count >= limit) return count;
    }
    if (occurrence != end) count += true_count[*occurrence] < 2;
    return count;
}

// r mod length. Almost every clause has three literals, and a remainder by
// 3 is a multiplication where a general one is a division. Written out, as
// the compiler would otherwise fold the two cases back into the division.
__attribute__((always_inline)) inline uint64_t position_in_clause(uint64_t r, uint64_t length) {
    if (length != 3) return r % length;
    constexpr uint64_t kInverseOfThree = 0xAAAAAAAAAAAAAAABull;  // ceil(2^65 / 3)
    uint64_t quotient =
        static_cast<uint64_t>((static_cast<unsigned __int128>(r) * kInverseOfThree) >> 65);
    return r - 3 * quotient;
}

// The outcome of scoring the chosen clause.
struct Scores {
    // Smallest break count and the first variable that has it.
    uint64_t best_count;
    uint64_t best_variable;
    // Break count of the front literal's variable, counted in full: it is
    // scored first, against no rival.
    uint64_t front_count;
};

// The chosen clause's literals and the occurrence lists their flips could
// break. With a length known where the clause is scored (kLength above 0),
// both are looked up once and held in registers, kept in step with the
// clause through the swap, so that nothing is read again after it (a store
// to the clause may alias any literal); otherwise they are read from the
// clause itself.
template <uint64_t kLength>
class ChosenLiterals {
public:
    ChosenLiterals(const FlipView &view, int32_t *literals) : literals_(literals) {
        for (uint64_t i = 0; i < kLength; ++i) {
            held_[i] = literals[i];
            breakable_[i] = &breakable_by(view, held_[i]);
        }
    }
    int32_t literal(uint64_t i) const { return held_[i]; }
    const OccurrenceList &breakable(const FlipView &, uint64_t i) const { return *breakable_[i]; }
    void swap_to_front(uint64_t position) {
        std::swap(literals_[position], literals_[0]);
        std::swap(held_[position], held_[0]);
        std::swap(breakable_[position], breakable_[0]);
    }

private:
    int32_t *literals_;
    int32_t held_[kLength];
    const OccurrenceList *breakable_[kLength];
};

template <>
class ChosenLiterals<0> {
public:
    ChosenLiterals(const FlipView &, int32_t *literals) : literals_(literals) {}
    int32_t literal(uint64_t i) const { return literals_[i]; }
    const OccurrenceList &breakable(const FlipView &view, uint64_t i) const {
        return breakable_by(view, literals_[i]);
    }
    void swap_to_front(uint64_t position) { std::swap(literals_[position], literals_[0]); }

private:
    int32_t *literals_;
};

// Swaps the literal at `front` to position 0 of the clause, then scores its
// variables in their new order, ties going to the earliest. The clause's
// occurrence lists are scattered, so all of them are asked for at once,
// headers and then contents, before any is read; the flip will need the
// lists of the literals themselves, so those are asked for too. The order
// of the literals does not matter to the fetches, which need not wait for
// the swap. `kLength` is the clause's length where the caller knows it (three
// literals, nearly every clause), so that the loops unroll and the literals
// stay in registers; 0 takes `length` instead.
template <uint64_t kLength>
__attribute__((always_inline)) inline Scores score_clause(const FlipView &view, int32_t *clause,
                                                          uint64_t length, uint64_t front,
                                                          uint64_t num_clauses) {
    if constexpr (kLength != 0) length = kLength;
    ChosenLiterals<kLength> literals(view, clause);
    for (uint64_t i = 0; i < length; ++i) {
        __builtin_prefetch(&literals.breakable(view, i));
        __builtin_prefetch(&satisfied_by(view, literals.literal(i)));
    }
    for (uint64_t i = 0; i < length; ++i) {
        __builtin_prefetch(literals.breakable(view, i).data());
        __builtin_prefetch(satisfied_by(view, literals.literal(i)).data());
    }
    literals.swap_to_front(front);

    Scores scores{num_clauses, 0, 0};
    for (uint64_t i = 0; i < length; ++i) {
        uint64_t count =
            break_count(view.true_count, literals.breakable(view, i), scores.best_count);
        if (i == 0) scores.front_count = count;
        if (count < scores.best_count) {
            scores.best_count = count;
            scores.best_variable = variable_of(literals.literal(i));
            if (count == 0) break;
        }
    }
    return scores;
}

}  // namespace

SearchOutcome run_search(SearchState &state, const SearchParameters &parameters,
                         SaveSolution save_solution) {
    // Everything an iteration reads is copied out of the lists into locals,
    // so that it stays in registers across the one-byte count stores (which
    // may alias any memory).
    FlipView view = flip_view(state);
    Clause *clauses = state.working_clauses.data();
    uint64_t num_clauses = state.working_clauses.size();
    uint64_t max_flips = parameters.max_flips;
    FastRng rng = state.rng;
    WalkProbability walk(parameters.improvement_threshold, view.unsat_length);
    // The walk probability changes only when it adapts, and never reaches 1,
    // so its draw's threshold is worked out then rather than at each draw.
    static_assert(WalkProbability::kWalkProbabilityCeiling < 1.0);
    uint64_t walk_threshold = 0;
    // Counts down to the next adaptation: flips % interval == 0 without the
    // remainder.
    uint64_t until_adaptation = 0;
    uint64_t flips = 0;

    for (;;) {
        if (view.unsat_length == 0) {
            state.rng = rng;
            settle_unsat_length(state, view);
            report(save_solution, std::move(state.assignment));
            return SearchOutcome{flips, true};
        }

        uint64_t r = rng.next64();
        Clause &clause = clauses[view.unsat_clauses[r % view.unsat_length]];
        int32_t *literals = clause.data();
        uint64_t length = clause.size();
        uint64_t front = position_in_clause(r, length);
        Scores scores = length == 3 ? score_clause<3>(view, literals, length, front, num_clauses)
                                    : score_clause<0>(view, literals, length, front, num_clauses);

        if (until_adaptation == 0) {
            walk.adapt(view.unsat_length);
            walk_threshold = bernoulli_threshold(walk.probability());
            until_adaptation = WalkProbability::kAdaptationInterval;
        }
        --until_adaptation;

        uint64_t flipped = scores.best_variable;
        uint64_t breaks = scores.best_count;
        if (scores.best_count != 0 && rng.next64() < walk_threshold) {
            flipped = variable_of(literals[0]);
            breaks = scores.front_count;
        }

        // The next iteration's clause record is fetched while this flip
        // runs. Its position needs the next draw, which is already fixed,
        // and the next list length, guessed from the breaks and the one
        // clause this flip surely satisfies; a wrong guess (or a position
        // the flip rewrites) only wastes the fetch. Positions past the
        // current end are not read, their slots not having been written.
        uint64_t guessed_length = view.unsat_length + breaks - 1;
        if (guessed_length != 0) {
            FastRng ahead = rng;
            uint64_t slot = ahead.next64() % guessed_length;
            if (slot >= view.unsat_length) slot = view.unsat_length - 1;
            __builtin_prefetch(clauses[view.unsat_clauses[slot]].data());
        }

        flip_variable(view, flipped);

        ++flips;
        if (flips == max_flips) {
            state.rng = rng;
            settle_unsat_length(state, view);
            return SearchOutcome{flips, false};
        }
    }
}

}  // namespace velk_algorithms::satisfiability::sat_maximize
