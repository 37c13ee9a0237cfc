// Order statistics and an exact test for the summaries of batches and
// benchmarks and the comparison of two campaigns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velk::host {

// The median: the middle value, or the mean of the two middle values of an
// even count. 0 for no values.
double median(std::vector<double> values);

// The p-th percentile (0 < p <= 100) by nearest rank: the smallest value
// with at least p% of the values at or below it. 0 for no values.
double percentile(std::vector<double> values, double p);

// The largest value; 0 for no values.
double maximum(const std::vector<double> &values);

// How a figure spread over the runs that have it: the median, the quartiles
// and p90 by nearest rank, and the largest. All 0 when `count` is 0.
struct Spread {
    size_t count = 0;
    double median = 0;
    double lower_quartile = 0;
    double upper_quartile = 0;
    double p90 = 0;
    double max = 0;
};
Spread spread_of(const std::vector<double> &values);

// The two-sided exact binomial test of a split of a + b trials into a and
// b, against Binomial(a + b, 1/2): the probability of a split at least as
// uneven, 2 * P(X <= min(a, b)) at most 1; 1 when both are 0. The sign
// test of paired differences (ties left out) and McNemar's exact test of
// paired successes (the discordant pairs) are both this test.
double two_sided_binomial_p(uint64_t a, uint64_t b);

}  // namespace velk::host
