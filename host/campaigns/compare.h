// Two campaigns side by side: the result lines of two files paired by
// (instance, seed); what each solved, with McNemar's exact test on the
// pairs one side alone solved; the fuel, wall, CPU and flips ratios and a sign test
// on the pairs both solved; the penalised average time (PAR-2); how the
// unsolved pairs ended; the pairs whose reports differ. For all pairs, or
// instance by instance. Computed here, printed by comparison_text.h.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/campaigns/result_figures.h"
#include "host/campaigns/result_file.h"
#include "host/campaigns/statistics.h"

namespace velk::host {

// What an unsolved pair counts in the penalised average: `seconds`; with a
// time limit, a pair solved after it counts as unsolved too (PAR-2 against
// a limit T charges 2T).
struct Penalty {
    double seconds = 0;
    std::optional<double> time_limit;
};

// What the penalised averages of wall and of CPU time charge, apart: a
// campaign under a CPU limit charges CPU time against that limit, and may
// have no limit of wall time. Each absent without a penalty.
struct Penalties {
    std::optional<Penalty> wall, cpu;
};

// B against A on one figure (fuel used, wall time, CPU time), over the
// pairs both solved.
struct FigureComparison {
    // B's figure over A's, on the pairs where both are above 0.
    Spread ratios;
    // The sign test over the same pairs: B's figure below A's, above, equal.
    uint64_t b_less = 0, b_more = 0, same = 0;
    double p_value = 1;
    // Pairs left out: a side's line lacks the figure (an older velk's), or
    // a side's figure is 0 (an unmetered module charges no fuel), where a
    // ratio means nothing.
    uint64_t missing = 0, a_zero = 0, b_zero = 0;
};

// The penalised average of each side over the paired pairs, in seconds.
struct PenalisedTimes {
    double a = 0, b = 0;
    // Pairs left out: a solved line lacking the time.
    uint64_t missing = 0;
    // Solved pairs counted unsolved, being over the time limit.
    uint64_t a_over_limit = 0, b_over_limit = 0;
};

struct ReportDifference {
    std::string instance;
    std::string seed;
    std::string a_text, b_text;
};

struct Comparison {
    // Distinct pairs in each file, and how many paired.
    uint64_t a_lines = 0, b_lines = 0;
    uint64_t paired = 0, a_only = 0, b_only = 0;
    uint64_t solved_both = 0, solved_a_only = 0, solved_b_only = 0, solved_neither = 0;
    // McNemar's exact test: solved by A only against solved by B only.
    double mcnemar_p = 1;
    FigureComparison fuel, wall, cpu, flips;
    // Absent without a penalty.
    std::optional<PenalisedTimes> par_wall, par_cpu;
    // Paired pairs that neither solved and that ended differently, by (A's
    // status, B's status).
    std::map<std::pair<std::string, std::string>, uint64_t> unsolved_endings;
    // Paired lines of each side whose status is "wrong".
    uint64_t a_wrong = 0, b_wrong = 0;
    // Paired lines of each side that claim unsatisfiability (unchecked),
    // counted solved or not by the rule.
    uint64_t a_unsatisfiable = 0, b_unsatisfiable = 0;
    SolvedRule rule = kDefaultSolvedRule;
    // The configurations each side ran, with their line counts.
    std::map<Configuration, uint64_t> a_configurations, b_configurations;
    // Paired results whose number of reports or reports differ (which two
    // builds of one module must never show).
    std::vector<ReportDifference> differences;

    uint64_t unsolved_differently() const;
};

// The time limit every line of both sides records (their "timeout"
// field), when they all record the same one; absent when a line records
// none (an older velk's, or a campaign without --timeout) or they differ.
std::optional<double> recorded_time_limit(const std::vector<ResultLine> &a,
                                          const std::vector<ResultLine> &b);

// The same of the CPU limit (the "cpu_limit" field, --cpu-limit).
std::optional<double> recorded_cpu_limit(const std::vector<ResultLine> &a,
                                         const std::vector<ResultLine> &b);

// Pairs the lines by (instance, seed); a pair repeated in one file counts
// once (the first). Throws std::invalid_argument naming a line that lacks
// the pair's fields or holds a figure of the wrong kind.
Comparison compare_results(const std::vector<ResultLine> &a, const std::vector<ResultLine> &b,
                           const Penalties &penalties, SolvedRule rule);

// The same, instance by instance, in the order the instances first appear
// in A (then those only B holds).
std::vector<std::pair<std::string, Comparison>> compare_by_instance(
    const std::vector<ResultLine> &a, const std::vector<ResultLine> &b, const Penalties &penalties,
    SolvedRule rule);

}  // namespace velk::host
