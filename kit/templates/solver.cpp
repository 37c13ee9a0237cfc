// @NAME@: a WalkSAT local search, written against velk/module.h and the
// challenge model's C++ headers.
//
// It reports the all-false assignment at once, then starts from a random
// assignment drawn from the challenge seed and repeats: pick an unsatisfied
// clause uniformly; flip its variable whose flip breaks the fewest satisfied
// clauses (the first on a tie), unless that breaks some, and then with
// probability `noise` one of its variables at random instead; until no
// clause is unsatisfied (reported) or `max_flips` flips are spent.
#include <velk/module.h>

#include <cstdint>

#include "challenges/satisfiability/challenge.h"
#include "challenges/satisfiability/fast_rng.h"
#include "challenges/satisfiability/int_range.h"
#include "support/failure.h"
#include "support/list.h"

extern "C" const char velk_module_help_text[] =
    "@NAME@: WalkSAT. Hyperparameters (one JSON object, both optional):\n"
    "  noise      probability of a random walk step, 0 to 1 (default 0.5)\n"
    "  max_flips  flips before giving up, 0 or more (default 10000000)\n";

namespace {

using velk::List;
using velk_challenges::satisfiability::Challenge;
using velk_challenges::satisfiability::Clause;
using velk_challenges::satisfiability::FastRng;
using velk_challenges::satisfiability::IntRange;

uint64_t variable_of(int32_t literal) {
    return static_cast<uint64_t>(literal < 0 ? -static_cast<int64_t>(literal) : literal);
}

// Index of literal +v or -v in the occurrence table: 2(v - 1), +1 if negative.
uint64_t literal_index(int32_t literal) { return 2 * (variable_of(literal) - 1) + (literal < 0); }

class Search {
public:
    Search(const Challenge &challenge, List<uint8_t> assignment)
        : clauses_(challenge.clauses), assignment_(static_cast<List<uint8_t> &&>(assignment)) {
        uint64_t m = clauses_.size(), n = assignment_.size(), literals = 0;
        true_count_ = List<uint32_t>::zeroed(m);
        unsat_ = List<uint32_t>::with_capacity(m);
        position_ = List<uint32_t>::zeroed(m);
        // Occurrences counted, summed into each run's end, then placed from
        // the end down, which leaves first_[l] at the start of l's run.
        first_ = List<uint64_t>::zeroed(2 * n + 1);
        for (const Clause &clause : clauses_)
            for (int32_t literal : clause) ++first_[literal_index(literal)], ++literals;
        for (uint64_t l = 1; l < 2 * n; ++l) first_[l] += first_[l - 1];
        first_[2 * n] = literals;
        clause_of_ = List<uint32_t>::zeroed(literals);
        for (uint64_t c = 0; c < m; ++c) {
            for (int32_t literal : clauses_[c]) {
                clause_of_[--first_[literal_index(literal)]] = static_cast<uint32_t>(c);
                true_count_[c] += assignment_[variable_of(literal) - 1] == (literal > 0);
            }
            if (true_count_[c] == 0) add_unsat(static_cast<uint32_t>(c));
        }
    }

    void walk(FastRng &rng, double noise, int64_t max_flips) {
        for (int64_t flips = 0; !unsat_.empty() && flips < max_flips; ++flips) {
            IntRange pick = IntRange::new_range(0, static_cast<int32_t>(unsat_.size()));
            const Clause &clause = clauses_[unsat_[static_cast<uint64_t>(pick.sample(rng))]];
            int32_t chosen = clause[0];
            uint64_t fewest = UINT64_MAX;
            for (int32_t literal : clause) {
                uint64_t broken = break_count(literal);
                if (broken < fewest) fewest = broken, chosen = literal;
            }
            if (fewest != 0 && velk_challenges::satisfiability::bernoulli(rng, noise) ==
                                   velk_challenges::satisfiability::BernoulliOutcome::True) {
                IntRange any = IntRange::new_range(0, static_cast<int32_t>(clause.size()));
                chosen = clause[static_cast<uint64_t>(any.sample(rng))];
            }
            flip(variable_of(chosen));
        }
    }

    bool satisfied() const { return unsat_.empty(); }
    const List<uint8_t> &assignment() const { return assignment_; }

private:
    void add_unsat(uint32_t c) {
        position_[c] = static_cast<uint32_t>(unsat_.size());
        unsat_.push_back(c);
    }

    // Flips variable v: clauses of its new true literal gain one, those of
    // the old lose one.
    void flip(uint64_t v) {
        uint64_t now_true = 2 * (v - 1) + (assignment_[v - 1] != 0);
        assignment_[v - 1] ^= 1;
        for (uint64_t k = first_[now_true]; k < first_[now_true + 1]; ++k) {
            uint32_t c = clause_of_[k];
            if (true_count_[c]++ != 0) continue;
            uint32_t last = unsat_[unsat_.size() - 1];
            unsat_[position_[c]] = last;
            position_[last] = position_[c];
            unsat_.pop_back();
        }
        for (uint64_t k = first_[now_true ^ 1]; k < first_[(now_true ^ 1) + 1]; ++k)
            if (--true_count_[clause_of_[k]] == 0) add_unsat(clause_of_[k]);
    }

    // Satisfied clauses that flipping the variable of the false `literal`
    // leaves unsatisfied.
    uint64_t break_count(int32_t literal) const {
        uint64_t opposite = literal_index(literal) ^ 1, broken = 0;
        for (uint64_t k = first_[opposite]; k < first_[opposite + 1]; ++k)
            broken += true_count_[clause_of_[k]] == 1;
        return broken;
    }

    const List<Clause> &clauses_;
    List<uint8_t> assignment_;  // variable v at v - 1
    List<uint32_t> true_count_;
    List<uint64_t> first_;  // occurrences of literal l: clause_of_[first_[l] .. first_[l + 1])
    List<uint32_t> clause_of_;
    List<uint32_t> unsat_;     // the unsatisfied clauses, in any order
    List<uint32_t> position_;  // where each unsatisfied clause sits in unsat_
};

}  // namespace

VelkErrorHandle velk_module_solve(const VelkChallenge *record, VelkReporter reporter,
                                  const VelkHyperparameters *hyperparameters) {
    const Challenge &challenge = Challenge::from_boundary(record);
    const uint64_t n = challenge.num_variables;
    double noise = 0.5;
    int64_t max_flips = 10000000;
    velk_module_number(hyperparameters, "noise", &noise);
    velk_module_integer(hyperparameters, "max_flips", &max_flips);
    if (!(noise >= 0 && noise <= 1)) velk::raise_failure("noise is not between 0 and 1");
    if (max_flips < 0) velk::raise_failure("max_flips is negative");
    if (n > INT32_MAX || challenge.clauses.size() > INT32_MAX)
        velk::raise_failure("the challenge is too large");
    bool has_empty_clause = false;
    for (const Clause &clause : challenge.clauses) {
        has_empty_clause = has_empty_clause || clause.empty();
        if (clause.size() > INT32_MAX) velk::raise_failure("a clause is too long");
        for (int32_t literal : clause)
            if (literal == 0 || variable_of(literal) > n)
                velk::raise_failure("a literal names no variable of the challenge");
    }

    List<uint8_t> assignment = List<uint8_t>::zeroed(n);
    velk_module_report(reporter, assignment.data(), n);
    if (has_empty_clause) return 0;
    FastRng rng = FastRng::from_bytes(challenge.seed);
    for (uint8_t &value : assignment) value = static_cast<uint8_t>(rng.next64() >> 63);
    Search search(challenge, static_cast<List<uint8_t> &&>(assignment));
    search.walk(rng, noise, max_flips);
    if (search.satisfied()) velk_module_report(reporter, search.assignment().data(), n);
    return 0;
}
