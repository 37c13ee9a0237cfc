// Per-variable occurrence lists of the working clauses.
#pragma once

#include <cstdint>

#include "challenges/satisfiability/challenge.h"
#include "literal.h"
#include "occurrence_list.h"
#include "support/list.h"

namespace velk_algorithms::satisfiability::sat_maximize {

using velk_challenges::satisfiability::Clause;

struct Occurrences {
    velk::List<OccurrenceList> pos;
    velk::List<OccurrenceList> neg;
};

// For each variable v, the indices of the working clauses holding +v and -v,
// ascending. Both outer lists are obtained first (pos, then neg); then each
// inner list, when its literal is first met, gets room for
// floor(W / num_variables) + 1 indices and grows by the list rule beyond.
// Requires num_variables >= 1 and every literal's variable in range.
Occurrences build_occurrences(const velk::List<Clause> &working_clauses, uint64_t num_variables);

// Walks a list two entries a step, then the odd last entry. The steps end
// at an address fixed before the first, so each step's test is a single
// comparison (counting the entries left takes a subtraction as well): the
// flip's loops over the lists charge less fuel per entry.
class OccurrencePairs {
public:
    __attribute__((always_inline)) explicit OccurrencePairs(const OccurrenceList &list)
        : at_(list.data()), pairs_end_(at_ + (list.size() & ~uint64_t{1})), odd_(list.size() & 1) {}

    bool done() const { return at_ == pairs_end_; }

    // The next two entries; requires !done().
    __attribute__((always_inline)) const uint64_t *next() {
        const uint64_t *pair = at_;
        at_ += 2;
        return pair;
    }

    // Whether an entry follows the pairs, and that entry.
    bool has_last() const { return odd_; }
    uint64_t last() const { return *pairs_end_; }

private:
    const uint64_t *at_;
    const uint64_t *pairs_end_;
    bool odd_;
};

// The list that `literal` belongs to.
inline OccurrenceList &occurrences_of(Occurrences &occurrences, int32_t literal) {
    return (literal > 0 ? occurrences.pos : occurrences.neg)[variable_index(literal)];
}

}  // namespace velk_algorithms::satisfiability::sat_maximize
