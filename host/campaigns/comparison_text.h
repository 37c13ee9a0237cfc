// The printed form of a comparison of two campaigns (compare.h): the
// totals, and the table of it instance by instance.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/campaigns/compare.h"

namespace velk::host {

// Aligned lines: each side's file and configurations, the pairs and what
// each side solved, McNemar's test, the fuel, wall and CPU ratios B/A and
// their sign tests (or why a ratio means nothing), the penalised averages
// (or how to ask for them), wrong answers, how differing statuses split,
// and the pairs whose reports differ. `penalties` say what an unsolved pair
// was charged.
std::string comparison_text(const Comparison &comparison, const std::string &a_name,
                            const std::string &b_name, const Penalties &penalties);

// One row per instance: the pairs both files hold, what each side solved,
// the penalised averages of wall time (of CPU time when only it has a
// penalty), and the median wall, CPU and fuel ratios B/A on the pairs both
// solved ("-" where there are none).
std::string instance_comparison_text(
    const std::vector<std::pair<std::string, Comparison>> &instances, const Penalties &penalties);

}  // namespace velk::host
