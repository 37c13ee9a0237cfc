// Two campaigns side by side: the result lines of two files paired by
// (instance, seed), what each solved, the fuel ratio on what both solved,
// a sign test of which used less, and the pairs whose reports differ.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/campaigns/result_file.h"

namespace velk::host {

// The two-sided exact sign test: the probability, with `less` and `more`
// drawn from Binomial(less + more, 1/2), of a split at least as uneven.
// 1 when both are 0.
double sign_test_p_value(uint64_t less, uint64_t more);

struct ReportDifference {
    std::string instance;
    std::string seed;
    std::string a_text, b_text;
};

struct Comparison {
    uint64_t a_lines = 0, b_lines = 0;
    uint64_t paired = 0, a_only = 0, b_only = 0;
    uint64_t solved_both = 0, solved_a_only = 0, solved_b_only = 0, solved_neither = 0;
    // fuel_used of B over A, sorted, on the pairs both solved.
    std::vector<double> fuel_ratios;
    // On the pairs both solved: B used less fuel, more, the same.
    uint64_t b_less = 0, b_more = 0, same = 0;
    double p_value = 1;
    // Paired results whose status differs (a budget or a time limit may
    // explain that), and those whose number of reports or reports differ
    // (which two builds of one module must never show).
    uint64_t status_differs = 0;
    std::vector<ReportDifference> differences;
};

// Pairs the lines by (instance, seed); a pair repeated in one file counts
// once (the first). Throws std::invalid_argument naming a line that lacks
// the pair's fields.
Comparison compare_results(const std::vector<ResultLine> &a, const std::vector<ResultLine> &b);

// The printed report; `a_name` and `b_name` name the two sides.
std::string comparison_text(const Comparison &comparison, const std::string &a_name,
                            const std::string &b_name);

}  // namespace velk::host
