// The pictures of a campaign as data: which points each curve holds, what
// the axes say. Laying them out and drawing them is host/plot's business.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/campaigns/result_figures.h"
#include "host/campaigns/result_file.h"

namespace velk::host {

struct ChartSeries {
    std::string label;
    // (x, y) in data units.
    std::vector<std::pair<double, double>> points;
    // Joined by a line (a cactus curve) or drawn as marks (a scatter).
    bool joined = true;
    // For marks: filled discs, else rings.
    bool filled = true;
};

// A dashed line across the plot area, under the curves: a scatter plot's
// diagonal y = x, or the budget or timeout at its edges (a vertical line at
// x = value, a horizontal one at y = value; the axes' range includes it).
struct ChartGuide {
    enum class Kind { Diagonal, AtX, AtY };
    Kind kind = Kind::Diagonal;
    double value = 0;
    std::string label;
};

struct Chart {
    std::string title;
    std::string x_label;
    std::string y_label;
    // Axes in powers of ten (fuel and time span decades).
    bool log_x = false;
    bool log_y = true;
    // A scatter plot's axes share one range, so that its diagonal is y = x.
    bool same_range = false;
    std::vector<ChartSeries> series;
    std::vector<ChartGuide> guides;
    // A line under the plot saying what it counts (which pairs are solved).
    std::string caption;
    // Shown in the middle of an empty chart.
    std::string empty_text = "no solved pairs";
    // One sentence for each curve or point that could not be drawn, and why;
    // velk plot prints them on standard error.
    std::vector<std::string> notes;
};

// One campaign's result lines and what to call its curve.
struct LabelledResults {
    std::string label;
    std::vector<ResultLine> lines;
    // Names for runners (--label RUNNER=TEXT): a runner whose runner_label
    // the first names (runner_named) or whose runner_short_name it is
    // takes the second.
    std::vector<std::pair<std::string, std::string>> runner_labels = {};
};

// The lines of one curve (or one configuration of a report): a result
// file's, or one module's (or external solver's) of a file that holds
// several, told apart also by their hyperparameter text.
struct ResultCurve {
    std::string label;
    std::vector<const ResultLine *> lines;
};

// The curves of the files in order, each file's in the order its runners
// first appear in it. A runner is named by its runner label (--label
// RUNNER=TEXT), else by runner_short_name where no other runner shares it,
// else by its runner_label. A file of one runner is one curve named by the
// runner's label when one was given, else by the file's label; the curves
// of a file of several are named by their runners (after the file's label
// where several files are drawn). A file without a label (summarize's
// merged lines) names every curve by its runner.
std::vector<ResultCurve> result_curves(const std::vector<LabelledResults> &results);

// What a plot measures of each pair: the field of a result line.
enum class PlotMeasure { Fuel, WallTime, CpuTime, Flips };

// Each chart's caption says the rule by which its pairs count as solved.
//
// The cactus plot: for each curve the solved pairs sorted by the measure,
// the k-th point (k, measure of the k-th); a curve per result file, or per
// module when one file holds several. A curve with nothing to show on the
// log axis (no solved pair, or none with a figure above 0: fuel 0 of an
// unmetered module, lines without the figure) is left out with a note.
Chart cactus_chart(const std::vector<LabelledResults> &results, PlotMeasure measure,
                   SolvedRule rule);

// Where a scatter plot draws the pairs a side did not solve.
struct ScatterLimit {
    // The timeout of the campaigns (time measures), when the user gives it;
    // else the one their lines record, when they share one.
    std::optional<double> timeout_seconds;
};

// The scatter plot of two curves (two result files, or one file of two
// modules): a point per pair, A's measure across and B's up, both axes
// log; pairs both solved as discs, the others as rings at the edge (the
// budget or timeout where known, else beyond the largest figure), with
// the diagonal and the edge as guides. Throws InputError unless
// there are exactly two curves, or when no pair is in both.
Chart scatter_chart(const std::vector<LabelledResults> &results, PlotMeasure measure,
                    const ScatterLimit &limit, SolvedRule rule);

// The run-length distribution of each curve: the empirical CDF of the
// measure (flips or CPU time) over its pairs, a step up of 1/n (n the
// curve's pairs, solved or not) at each solved pair's figure; the measure
// on a log axis, the fraction solved from 0 to 1. A curve whose solved
// pairs lack the figure (a solver that reports no flips) is left out with
// a note.
Chart run_length_chart(const std::vector<LabelledResults> &results, PlotMeasure measure,
                       SolvedRule rule);

// The fuel each seed used on one instance (its path, or "track " and the
// track): per result file, solved seeds as discs and the others as rings.
// Throws InputError when no line is about `instance`.
Chart seed_chart(const std::vector<LabelledResults> &results, const std::string &instance,
                 SolvedRule rule);

}  // namespace velk::host
