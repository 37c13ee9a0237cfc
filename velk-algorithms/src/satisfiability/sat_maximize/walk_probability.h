// The walk probability that adapts during the search. Every floating step is
// one IEEE-754 operation rounded on its own (no contraction).
#pragma once

#include <cstdint>

namespace velk_algorithms::satisfiability::sat_maximize {

// The probability of a random-walk step, adapted every kAdaptationInterval
// flips to the change of the unsatisfied count since the previous
// adaptation. Stays within [kBaseWalkProbability, kWalkProbabilityCeiling].
class WalkProbability {
public:
    static constexpr double kBaseWalkProbability = 0.52;
    static constexpr double kWalkProbabilityCeiling = 0.9;
    static constexpr uint64_t kAdaptationInterval = 50;

    WalkProbability(double improvement_threshold, uint64_t initial_unsat_count)
        : improvement_threshold_(improvement_threshold), last_unsat_count_(initial_unsat_count) {}

    double probability() const { return probability_; }

    // Requires the previous count to be at least 1, as it is whenever the
    // search adapts. A fall by more than the threshold resets the
    // probability, a smaller fall pulls it a fifth of the way back to base,
    // and no fall raises it by up to kRiseStep.
    __attribute__((always_inline)) void adapt(uint64_t unsat_count) {
        uint64_t last = last_unsat_count_;
        if (unsat_count < last) {
            double ratio = static_cast<double>(last - unsat_count) / static_cast<double>(last);
            if (ratio > improvement_threshold_)
                probability_ = kBaseWalkProbability;
            else
                probability_ = probability_ * kDecayFactor + kDecayAddend;
        } else {
            double ratio = static_cast<double>(unsat_count - last) / static_cast<double>(last);
            double rise = (ratio < kRiseCap ? ratio : kRiseCap) * kRiseStep;
            double raised = probability_ + rise;
            probability_ = raised < kWalkProbabilityCeiling ? raised : kWalkProbabilityCeiling;
        }
        last_unsat_count_ = unsat_count;
    }

private:
    static constexpr double kDecayFactor = 0.8;
    // The double product, one unit in the last place above the double
    // nearest 0.104; with it the decay maps the base onto itself.
    static constexpr double kDecayAddend = 0.2 * kBaseWalkProbability;
    static_assert(kDecayAddend == 0.10400000000000001);
    static constexpr double kRiseCap = 1.0;
    static constexpr double kRiseStep = 0.025;

    double improvement_threshold_;
    uint64_t last_unsat_count_;
    double probability_ = kBaseWalkProbability;
};

}  // namespace velk_algorithms::satisfiability::sat_maximize
