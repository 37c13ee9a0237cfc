// The report of campaigns as data: a table per instance set, a row per
// (instance, seed) pair, a group of cells per configuration, and the
// configurations' solved counts and medians. Writing it as a page is
// host/report's business.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "host/campaigns/plot_data.h"
#include "host/campaigns/solver_table.h"

namespace velk::host {

// What one configuration's line says of a pair; a figure the line lacks
// (fuel of an external solver, CPU time of an older velk) is absent.
struct ReportCell {
    std::string status;
    size_t solved = 0, runs = 1;
    std::optional<double> fuel;
    // The fuel's digits exactly as the line gives them (above 2^53 a double
    // rounds them).
    std::string fuel_text;
    std::optional<double> wall_seconds;
    std::optional<double> cpu_seconds;
    std::optional<double> peak_memory_bytes;
    std::optional<double> flips;
};

// A row's cell of one configuration. For a pair, its line's status and
// figures; for an instance (report_by_instance), how many of its seeds were
// solved of how many run, and the medians of the figures over the solved.
struct ReportRow {
    std::string instance;
    // A pair's seed; for an instance, the number of seeds in the row.
    std::optional<double> seed_number;
    std::string seed;  // 64 hex digits; empty for an instance
    // One per configuration, absent where it has no line for the pair.
    std::vector<std::optional<ReportCell>> cells;
};

// A configuration's figures over one set's pairs: how many it ran and
// solved, how many it answered wrongly, and the medians over its solved
// pairs of each figure, on `with_*` of them (the solved pairs that have
// the figure).
struct ReportSummary {
    size_t pairs = 0, solved = 0, wrong = 0;
    struct Median {
        std::optional<double> value;
        size_t with = 0;
    };
    Median fuel, wall_seconds, cpu_seconds, peak_memory_bytes, flips;
};

struct ReportSet {
    // As the views show it: relative to the folder every set shares.
    std::string name;
    // By instance, then by seed number.
    std::vector<ReportRow> rows;
    // One per configuration.
    std::vector<ReportSummary> summaries;
};

// A configuration's name, and what ran: for each distinct setting among
// its lines, the module (or external solver) and its build, the budget, the
// timeout and the hyperparameter text.
struct ReportConfiguration {
    std::string name;
    std::vector<std::string> runs;
};

struct Report {
    SolvedRule rule = kDefaultSolvedRule;
    // The table of all solvers, which heads the page.
    SolverTable solvers;
    // A row per instance, its seeds folded together, else a row per pair.
    bool by_instance = false;
    std::vector<ReportConfiguration> configurations;
    // In the order the sets first appear.
    std::vector<ReportSet> sets;
};

// The report of `results`: a configuration per curve of result_curves, a
// set per `set` field of the lines, headed by the table of all solvers
// (PAR-2 against `time_limit`, else the timeout the lines record). The lines are those of
// read_result_file: a pair has one line per configuration.
Report build_report(const std::vector<LabelledResults> &results, SolvedRule rule,
                    std::optional<double> time_limit);

// `report` with a row per instance instead of per pair: each cell counts
// the seeds solved and run, with the median of each figure over the solved
// seeds; its status is "solved" when every seed was, "unsolved" when none
// was, else "some". The headings' summaries stay those of the pairs.
Report report_by_instance(Report report);

}  // namespace velk::host
