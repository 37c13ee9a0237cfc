// The table of all solvers a paper is made of: a row per instance set and
// solver (configuration), with its pairs, what it solved, its PAR-2 of wall
// and CPU time, and the median and mean wall time and flips of the solved
// pairs; within each set the best figure of each column marked. As text,
// CSV, LaTeX (booktabs) or Markdown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/campaigns/plot_data.h"
#include "host/campaigns/result_figures.h"

namespace velk::host {

struct SolverTableRow {
    std::string set;     // as the views show it (short_set_names)
    std::string solver;  // the curve's name (result_curves)
    uint64_t pairs = 0, solved = 0;
    // Absent without a time limit, or (CPU) when a solved line lacks the time.
    std::optional<double> par2_wall, par2_cpu;
    // Over the solved pairs that have the figure; absent where none has.
    std::optional<double> median_wall, mean_wall, median_flips, mean_flips;
};

struct SolverTable {
    SolvedRule rule = kDefaultSolvedRule;
    // The limits PAR-2 charges twice for an unsolved pair: of wall time, and
    // of CPU time (the CPU limit the lines record, else the wall-time limit).
    std::optional<double> time_limit, cpu_time_limit;
    // Whether some lines record a limit although they share none, so that
    // no PAR-2 is charged for that reason, not for want of a limit.
    bool limits_differ = false;
    // By set in the order the sets first appear, then by solver in the
    // curves' order.
    std::vector<SolverTableRow> rows;
};

// The table of `results` (a row per set and curve of result_curves) under
// `rule`. PAR-2 of wall time is against `time_limit`, else the timeout
// every line records when they all record one; PAR-2 of CPU time against
// the CPU limit every line records when they all record one (--cpu-limit),
// else the same as wall time's. Without a limit it is absent.
SolverTable build_solver_table(const std::vector<LabelledResults> &results, SolvedRule rule,
                               std::optional<double> time_limit);

enum class TableForm { Text, Csv, Latex, Markdown };

// "text", "csv", "latex" or "markdown"; throws InputError naming --table
// otherwise.
TableForm parse_table_form(const std::string &name);

// The table in `form`: the best figure of each column within a set marked
// (text: a trailing '*'; Markdown: bold; LaTeX: \textbf; CSV: a column
// "best" naming the row's best columns), and a last line saying what
// solved means and what PAR-2 charged (a comment in CSV and LaTeX).
std::string solver_table_text(const SolverTable &table, TableForm form);

// What PAR-2 charged, for the table's last line: "PAR-2: an unsolved pair
// counts 2 x 60 s", naming wall and CPU time apart when their limits differ.
std::string par2_rule_text(const SolverTable &table);

// Which figures of `row` are the best of its set: in the order solved,
// PAR-2 wall, PAR-2 CPU, median wall, mean wall, median flips, mean flips.
std::vector<bool> best_in_set(const SolverTable &table, size_t row);

}  // namespace velk::host
