/*
 * Chooses the search's starting assignment in two passes, first a polarity rule that may draw from
 * the shared generator, then an overwrite with the fixed values. The draws consume generator state
 * in variable order, so reordering them changes the result for a given seed.
 */
#include "initial_assignment.h"

#include "bernoulli_draw.h"

namespace velk_algorithms::satisfiability::sat_maximize {

bool polarity_value(uint64_t positive, uint64_t negative, FastRng &rng) {
    if (negative > 0) {
        float ratio = static_cast<float>(positive) / static_cast<float>(negative);
        // With 5 positive and 4 negative occurrences the ratio 1.25 gives false without a draw; 4
        // and 3 give 1.33 and go on to draw with p = 4/7.
        if (ratio <= kPolarityRatioLimit) return false;
    }
    uint64_t total = positive + negative;
    double p = static_cast<double>(positive) / static_cast<double>(total > 1 ? total : 1);
    return bernoulli_draw(rng, p);
}

velk::List<uint8_t> initial_assignment(const Occurrences &occurrences,
                                       const velk::List<uint8_t> &fixed_true,
                                       const velk::List<uint8_t> &fixed_false, FastRng &rng) {
    uint64_t num_variables = occurrences.pos.size();
    velk::List<uint8_t> assignment = velk::List<uint8_t>::zeroed(num_variables);
    for (uint64_t v = 0; v < num_variables; ++v)
        assignment[v] = polarity_value(occurrences.pos[v].size(), occurrences.neg[v].size(), rng);
    // Only after every variable has drawn: a fixed variable occurs in no
    // working clause, so it drew once above like any absent variable.
    for (uint64_t v = 0; v < num_variables; ++v) {
        if (fixed_true[v] != 0) assignment[v] = 1;
        // Applied second, so false would win if both flags were set.
        if (fixed_false[v] != 0) assignment[v] = 0;
    }
    return assignment;
}

}  // namespace velk_algorithms::satisfiability::sat_maximize
