/*
 * Turns clause and variable counts into a flip budget and an improvement threshold. Both derive
 * from a truncated density in hundredths of a clause per variable. The budget passes through
 * double, integer and float stages, so changing a type or the order of steps can change the
 * result.
 */
#include "search_parameters.h"

namespace velk_algorithms::satisfiability::sat_maximize {

namespace {

constexpr double kNumerator = 1e10;
constexpr double kNumeratorDensityWeight = 100;
constexpr double kNumeratorOffset = 5000;
constexpr double kDenominatorDensityWeight = 1.5;
constexpr double kDenominatorOffset = 500;
// The float nearest 1.1, exactly 1.10000002384185791015625.
constexpr float kBudgetStretch = 1.1f;
static_assert(static_cast<double>(kBudgetStretch) == 1.10000002384185791015625);
constexpr double kThresholdCentre = 410;
constexpr double kThresholdWidth = 15;
constexpr double kThresholdCap = 1.0;
constexpr double kThresholdScale = 0.1;
constexpr double kThresholdBase = 0.2;

// Truncation toward zero that saturates: negative values and NaN give 0,
// values of 2^64 and more the largest word.
constexpr double kTwoTo64 = 18446744073709551616.0;

uint64_t saturating_u64(double value) {
    // Written as a negated comparison so that NaN also lands here; converting an out-of-range
    // value to an integer would be undefined.
    if (!(value > 0)) return 0;
    if (value >= kTwoTo64) return UINT64_MAX;
    return static_cast<uint64_t>(value);
}

uint64_t saturating_u64(float value) {
    if (!(value > 0)) return 0;
    if (value >= static_cast<float>(kTwoTo64)) return UINT64_MAX;
    return static_cast<uint64_t>(value);
}

}  // namespace

SearchParameters search_parameters(uint64_t num_clauses, uint64_t num_variables) {
    // Clauses per variable in hundredths; the product wraps as a word would.
    uint64_t density = num_clauses * 100 / num_variables;
    double d = static_cast<double>(density);
    double n = static_cast<double>(num_variables);

    // With 10000 variables and 42000 clauses, d is 420 and base is 9.53e9 / 1130, about 8.43
    // million. At that density the numerator turns negative above roughly 212765 variables, and
    // base becomes 0.
    double numerator = kNumerator - (d * kNumeratorDensityWeight + kNumeratorOffset) * n;
    double denominator = d * kDenominatorDensityWeight + kDenominatorOffset;
    uint64_t base = saturating_u64(numerator / denominator);
    float stretched = static_cast<float>(base) * kBudgetStretch;
    uint64_t max_flips = saturating_u64(stretched);
    // The search tests its flip count for equality after incrementing, so a budget of 0 would be
    // stepped over.
    if (max_flips == 0) max_flips = 1;

    // Density 420 gives 0.67 and a threshold near 0.267; from 425 on the cap holds it at 0.3, and
    // below 380 it is negative.
    double offset = (d + -kThresholdCentre) / kThresholdWidth;
    double capped = offset < kThresholdCap ? offset : kThresholdCap;
    double improvement_threshold = capped * kThresholdScale + kThresholdBase;
    return SearchParameters{max_flips, improvement_threshold};
}

}  // namespace velk_algorithms::satisfiability::sat_maximize
