#include "host/campaigns/statistics.h"

#include <algorithm>
#include <cmath>

namespace velk::host {

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + middle, values.end());
    double upper = values[middle];
    if (values.size() % 2 == 1) return upper;
    // After the selection nothing before `middle` exceeds `upper`, so the lower middle value is
    // the largest there: 4, 1, 3, 2 gives 3 and 2, hence 2.5.
    double lower = *std::max_element(values.begin(), values.begin() + middle);
    return (lower + upper) / 2;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    size_t rank = static_cast<size_t>(std::ceil(p / 100 * static_cast<double>(values.size())));
    // Ranks count from 1: for 10 values and p = 95 the rank is 10 and the index 9. The clamp keeps
    // a rank of 0 from wrapping around in the subtraction.
    size_t index = std::clamp<size_t>(rank, 1, values.size()) - 1;
    std::nth_element(values.begin(), values.begin() + index, values.end());
    return values[index];
}

double maximum(const std::vector<double> &values) {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

Spread spread_of(const std::vector<double> &values) {
    Spread spread;
    spread.count = values.size();
    if (values.empty()) return spread;
    spread.median = median(values);
    spread.lower_quartile = percentile(values, 25);
    spread.upper_quartile = percentile(values, 75);
    spread.p90 = percentile(values, 90);
    spread.max = maximum(values);
    return spread;
}

double two_sided_binomial_p(uint64_t a, uint64_t b) {
    uint64_t n = a + b, k = std::min(a, b);
    if (n == 0 || a == b) return 1;
    // P(X <= k) for X ~ Binomial(n, 1/2), in logarithms: 2^-n alone
    // underflows from n = 1075 on. Below the mean the terms grow with i, so
    // the last one is the largest, and the sum is taken relative to it.
    auto log_term = [n](uint64_t i) {
        return std::lgamma(double(n) + 1) - std::lgamma(double(i) + 1) -
               std::lgamma(double(n - i) + 1) - double(n) * std::log(2.0);
    };
    double largest = log_term(k);
    double relative_sum = 0;
    for (uint64_t i = 0; i <= k; ++i) relative_sum += std::exp(log_term(i) - largest);
    return std::min(1.0, 2 * std::exp(largest + std::log(relative_sum)));
}

}  // namespace velk::host
