// Order statistics for the summaries of batches and benchmarks.
#pragma once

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

}  // namespace velk::host
