// The summary of a campaign's results: how many (instance, seed) pairs
// ended how, and the spread of fuel, wall time, CPU time and peak memory;
// for a whole set or instance by instance. Built from the result lines, so
// that the results of several machines, or of a resumed campaign's earlier
// runs, are merged and summarised alike. Computed apart from its text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/campaigns/result_figures.h"
#include "host/campaigns/statistics.h"

namespace velk::host {

struct Summary {
    uint64_t pairs = 0;
    // Solved by the rule summarize was given (ResultFigures::solved).
    uint64_t solved = 0;
    // Every status with its count: velk's in their table order, then any
    // other (another tool's "wrong", say) in byte order; none with count 0.
    std::vector<std::pair<std::string, uint64_t>> statuses;
    // Each over the pairs whose lines hold the figure.
    Spread fuel, wall, cpu, peak_rss;
    double summed_wall = 0;

    uint64_t count_of(const std::string &status) const;
};

Summary summarize(const std::vector<ResultFigures> &records, SolvedRule rule);

struct SummaryContext {
    // Pairs the batch set out to solve; absent when merely summarising lines.
    std::optional<uint64_t> planned;
    // Wall time of the whole batch; absent when merely summarising lines.
    std::optional<double> total_seconds;
    bool interrupted = false;
    // Pairs of a resumed result file that earlier runs finished (part of
    // the summary, and of `planned`).
    uint64_t earlier = 0;
    // The rule the solved count followed, said in a line of its own when
    // given (summarize gives it; batch's own summary counts statuses).
    std::optional<SolvedRule> rule;
};

// A few aligned lines: pairs finished, the count of each status with the
// satisfied fraction, the solved count by the context's rule, fuel used, wall and CPU time per pair
// and the peak memory (median, p90, max; and on how many pairs, when some lines lack the figure),
// and the total time (or the summed wall time of the pairs).
std::string summary_table(const Summary &summary, const SummaryContext &context);

struct InstanceSummary {
    std::string instance;
    Summary summary;
};

// One row per instance, in the order given: pairs, solved, the median fuel,
// wall time, CPU time and peak memory; a column of wrong answers when
// there are any. "-" where no line of the instance holds a figure.
std::string instance_table(const std::vector<InstanceSummary> &instances);

// "12.3 MiB" and the like: bytes in binary units, three significant digits.
std::string memory_text(double bytes);

}  // namespace velk::host
