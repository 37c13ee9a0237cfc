/*
 * Computes order statistics by partial selection, without a full sort. The median and the
 * percentile reorder their own copy of the values, so the caller's order is kept.
 */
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

}  // namespace velk::host
