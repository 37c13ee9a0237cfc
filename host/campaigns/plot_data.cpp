#include "host/campaigns/plot_data.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>

#include "host/campaigns/result_figures.h"
#include "host/campaigns/result_line.h"
#include "host/formats/input_error.h"

namespace velk::host {

namespace {

// A field that is absent or not a string reads as empty text, so a malformed line does not throw
// here.
std::string text_of(const nlohmann::json &line, const char *name) {
    auto field = line.find(name);
    return field != line.end() && field->is_string() ? field->get<std::string>() : std::string();
}

// Absence and a wrong type both give nullopt, which keeps a missing figure distinct from a
// recorded 0.
std::optional<double> number_of(const nlohmann::json &line, const char *name) {
    auto field = line.find(name);
    if (field == line.end() || !field->is_number()) return std::nullopt;
    return field->get<double>();
}

// Only the status is filled in before the rule is asked, so the verdict rests on the status text
// and the rule; the line's other figures play no part.
bool solved(const nlohmann::json &line, SolvedRule rule) {
    ResultFigures figures;
    figures.status = text_of(line, "status");
    return figures.solved(rule);
}

}  // namespace

// Works in two passes: the first learns which short names are ambiguous over all files, the second
// makes one curve per runner per file. The same runner in two files therefore gives two curves.
// The curves hold pointers to the lines in `results`, not copies.
std::vector<ResultCurve> result_curves(const std::vector<LabelledResults> &results) {
    // Which runners share a short name, over every file drawn.
    std::map<std::string, std::set<std::string>> by_short_name;
    for (const LabelledResults &file : results)
        for (const ResultLine &line : file.lines)
            by_short_name[runner_short_name(line.value)].insert(runner_label(line.value));
    // The caller's own name for a runner, looked up in that file's list alone. An entry matches by
    // the runner's label or by its exact short name, and the first match wins, so the order of the
    // list matters.
    auto given_name = [](const LabelledResults &file,
                         const nlohmann::json &line) -> std::optional<std::string> {
        std::string label = runner_label(line), short_name = runner_short_name(line);
        for (const auto &[runner, text] : file.runner_labels)
            if (runner_named(label, runner) || runner == short_name) return text;
        return std::nullopt;
    };
    // Falls back from the given name to the short name, and to the full label when two or more
    // runners share that short name. The lookup finds an entry every time, since the pass above
    // went over the same lines.
    auto name_of = [&](const LabelledResults &file, const nlohmann::json &line) {
        if (auto given = given_name(file, line)) return *given;
        std::string short_name = runner_short_name(line);
        return by_short_name[short_name].size() == 1 ? short_name : runner_label(line);
    };
    std::vector<ResultCurve> curves;
    for (const LabelledResults &file : results) {
        // Keeps the runners in order of first appearance; iterating the map instead would order
        // the curves by name.
        std::vector<std::string> modules;
        std::map<std::string, std::vector<const ResultLine *>> lines;
        for (const ResultLine &line : file.lines) {
            std::string module = runner_label(line.value);
            if (!lines.count(module)) modules.push_back(module);
            lines[module].push_back(&line);
        }
        for (const std::string &module : modules) {
            const nlohmann::json &first = lines[module].front()->value;
            std::string runner = name_of(file, first);
            // With two files, one labelled "base" and holding runners m1 and m2, its curves become
            // "base: m1" and "base: m2". With that file alone the prefix tells nothing apart and
            // is dropped. A file of one runner goes by its given name, else by the file's label.
            std::string label = file.label.empty()    ? runner
                                : modules.size() == 1 ? given_name(file, first).value_or(file.label)
                                : results.size() == 1 ? runner
                                                      : file.label + ": " + runner;
            // The vector can be moved out because each runner occurs once in `modules`, so its
            // entry is not read again.
            curves.push_back({label, std::move(lines[module])});
        }
    }
    return curves;
}

namespace {

struct MeasureNames {
    const char *field;  // of a result line
    const char *axis;   // the axis label
    const char *what;   // in a note: "their N solved pairs have no ..."
};

MeasureNames names_of(PlotMeasure measure) {
    switch (measure) {
        case PlotMeasure::Fuel:
            return {"fuel_used", "fuel used", "fuel figure above 0"};
        case PlotMeasure::WallTime:
            return {"wall_seconds", "wall time (s)", "wall time above 0"};
        case PlotMeasure::CpuTime:
            return {"cpu_seconds", "CPU time (s)", "CPU time above 0"};
        case PlotMeasure::Flips:
            return {"flips", "flips", "flip count above 0"};
    }
    // Reached only by a value outside the enumerators; the empty field name then matches no
    // ordinary figure.
    return {"", "", ""};
}

// The figure a log axis can show: present and above 0.
std::optional<double> drawable(const nlohmann::json &line, const char *field) {
    auto value = number_of(line, field);
    // Written as !(x > 0) so that NaN is refused along with 0 and negatives; infinity passes that
    // test and needs its own.
    if (!value || !(*value > 0) || !std::isfinite(*value)) return std::nullopt;
    return value;
}

std::string pairs_text(size_t count) {
    return std::to_string(count) + (count == 1 ? " pair" : " pairs");
}

// The figures of a curve's solved pairs that a log axis can show, sorted;
// a note in `notes` for a curve left out, or for the pairs it leaves out.
std::vector<double> solved_figures(const ResultCurve &curve, const MeasureNames &names,
                                   SolvedRule rule, std::vector<std::string> &notes) {
    std::vector<double> measured;
    size_t solved_pairs = 0;
    for (const ResultLine *line : curve.lines) {
        if (!solved(line->value, rule)) continue;
        // Counted before the figure is looked up, so that the difference from measured.size() is
        // the number of solved pairs left out: 10 solved with 7 figures gives a note about 3
        // pairs.
        ++solved_pairs;
        if (auto value = drawable(line->value, names.field)) measured.push_back(*value);
    }
    if (solved_pairs == 0) {
        notes.push_back("the curve '" + curve.label +
                        "' is not drawn: none of its pairs was solved.");
        return {};
    }
    if (measured.empty()) {
        notes.push_back("the curve '" + curve.label + "' is not drawn: its " +
                        pairs_text(solved_pairs) + " solved have no " + names.what +
                        " to put on the log axis (an unmetered module or another solver uses "
                        "no fuel; an older velk records no CPU time; a solver may report no "
                        "flips).");
        return {};
    }
    if (measured.size() < solved_pairs)
        notes.push_back("the curve '" + curve.label + "' leaves out " +
                        pairs_text(solved_pairs - measured.size()) + " of its " +
                        std::to_string(solved_pairs) + " solved: they have no " + names.what + ".");
    // Both callers take the position in this vector as the number of pairs solved so far, which
    // holds only in ascending order.
    std::sort(measured.begin(), measured.end());
    return measured;
}

}  // namespace

Chart cactus_chart(const std::vector<LabelledResults> &results, PlotMeasure measure,
                   SolvedRule rule) {
    Chart chart;
    chart.caption = "solved: " + solved_rule_text(rule);
    MeasureNames names = names_of(measure);
    // Indexed by the enumerator's integer value, so the titles must stay in the order of
    // PlotMeasure, and a new measure needs a title here as well as a case in names_of.
    const char *title[] = {"Solved pairs against fuel used", "Solved pairs against wall time",
                           "Solved pairs against CPU time", "Solved pairs against flips"};
    chart.title = title[int(measure)];
    chart.x_label = "solved (instance, seed) pairs";
    chart.y_label = names.axis;
    for (const ResultCurve &curve : result_curves(results)) {
        std::vector<double> measured = solved_figures(curve, names, rule, chart.notes);
        if (measured.empty()) continue;
        ChartSeries series;
        series.label = curve.label;
        // The k-th cheapest solve stands at height of its cost: figures 2, 5 and 9 become (1, 2),
        // (2, 5) and (3, 9).
        for (size_t k = 0; k < measured.size(); ++k)
            series.points.emplace_back(double(k + 1), measured[k]);
        chart.series.push_back(std::move(series));
    }
    return chart;
}

namespace {

// The figure that stands for "not solved" on one side of a scatter plot:
// the side's budget (fuel) or the timeout (time) when it lies within a
// hundredfold of the largest figure drawn (the default budget of 2^63 - 1
// would squeeze every point into a corner), else twice the largest figure.
struct Edge {
    double value;
    const char *limit;  // the limit's name ("budget", ...); null for a stand-in
};

// The figure every line gives in `field` (or, for a line without it, in
// `other`), when they all give the same.
std::optional<double> common_figure(const std::vector<const ResultLine *> &lines, const char *field,
                                    const char *other) {
    std::optional<double> common;
    for (const ResultLine *line : lines) {
        auto value = number_of(line->value, field);
        if (!value) value = number_of(line->value, other);
        if (!value || (common && *common != *value)) return std::nullopt;
        common = value;
    }
    return common;
}

// The limit that bounds `measure` in the lines: the budget for fuel; for
// time the timeout the user gives, else, for CPU time, the CPU limit the
// lines record, else their timeout. Flips have no limit of their own.
std::pair<std::optional<double>, const char *> limit_of(
    const std::vector<const ResultLine *> &lines, PlotMeasure measure, const ScatterLimit &limit) {
    switch (measure) {
        case PlotMeasure::Fuel:
            return {common_figure(lines, "fuel_budget", "fuel_budget"), "budget"};
        case PlotMeasure::Flips:
            return {std::nullopt, nullptr};
        case PlotMeasure::WallTime:
        case PlotMeasure::CpuTime:
            break;
    }
    if (limit.timeout_seconds) return {limit.timeout_seconds, "timeout"};
    if (measure == PlotMeasure::CpuTime)
        if (auto cpu_limit = common_figure(lines, "cpu_limit", "cpu_limit"))
            return {cpu_limit, "CPU limit"};
    // The name comes back even when no common figure was found; edge_of uses it only after
    // checking the figure.
    return {common_figure(lines, "timeout", "timeout_seconds"), "timeout"};
}

Edge edge_of(const std::vector<const ResultLine *> &lines, PlotMeasure measure,
             const ScatterLimit &limit, double largest) {
    auto [known, name] = limit_of(lines, measure, limit);
    if (known && *known > 0 && *known >= largest && *known <= 100 * largest) return {*known, name};
    return {2 * largest, nullptr};
}

}  // namespace

Chart scatter_chart(const std::vector<LabelledResults> &results, PlotMeasure measure,
                    const ScatterLimit &limit, SolvedRule rule) {
    std::vector<ResultCurve> curves = result_curves(results);
    if (curves.size() != 2)
        throw InputError(
            "a scatter plot needs exactly two curves (two result files, or one file of two "
            "modules), not " +
            std::to_string(curves.size()) + ".");
    MeasureNames names = names_of(measure);
    const ResultCurve &a = curves[0], &b = curves[1];

    std::map<std::string, const ResultLine *> in_b;
    // Keyed by (instance, seed) so that each line of the first curve finds its counterpart
    // whatever the order of the files. If a key repeats in the second curve, its last line is the
    // one kept.
    for (const ResultLine *line : b.lines) in_b[result_pair_key(line->value, line->where)] = line;
    struct Pair {
        std::optional<double> a, b;  // the figure of a side that solved it
    };
    std::vector<Pair> pairs;
    size_t undrawable = 0;
    double largest = 0, smallest = INFINITY;
    for (const ResultLine *line_a : a.lines) {
        auto found = in_b.find(result_pair_key(line_a->value, line_a->where));
        // A pair that only one curve ran cannot be compared and is passed over without a note.
        if (found == in_b.end()) continue;
        const nlohmann::json &va = line_a->value, &vb = found->second->value;
        Pair pair;
        bool solved_a = solved(va, rule), solved_b = solved(vb, rule);
        if (solved_a) pair.a = drawable(va, names.field);
        if (solved_b) pair.b = drawable(vb, names.field);
        // A side solved without a drawable figure would leave its optional empty, which from here
        // on means "not solved". Dropping the pair keeps that reading true, and doing so before
        // the maximum is updated keeps its other figure out of the scale.
        if ((solved_a && !pair.a) || (solved_b && !pair.b)) {
            ++undrawable;
            continue;
        }
        for (auto value : {pair.a, pair.b})
            if (value) largest = std::max(largest, *value), smallest = std::min(smallest, *value);
        pairs.push_back(pair);
    }
    // Pairs in common that are all undrawable are not an error: the chart then comes back with its
    // note and the empty text.
    if (pairs.empty() && undrawable == 0)
        throw InputError("the curves '" + a.label + "' and '" + b.label +
                         "' have no (instance, seed) pair in common to plot.");

    Chart chart;
    chart.title = std::string("Per pair: ") + names.axis;
    chart.x_label = a.label + ": " + names.axis;
    chart.y_label = b.label + ": " + names.axis;
    chart.log_x = chart.log_y = true;
    chart.same_range = true;
    chart.empty_text = "no pair to draw";
    chart.caption = "solved: " + solved_rule_text(rule);
    if (undrawable > 0)
        chart.notes.push_back(pairs_text(undrawable) + " solved by a side without a " + names.what +
                              " (an unmetered module or another solver uses no "
                              "fuel; an older velk records no CPU time) are not drawn.");
    if (pairs.empty()) return chart;
    if (largest == 0) largest = smallest = 1;

    Edge edge_a = edge_of(a.lines, measure, limit, largest);
    Edge edge_b = edge_of(b.lines, measure, limit, largest);
    ChartSeries both{"solved by both", {}, false, true};
    ChartSeries a_only{"solved by " + a.label + " only", {}, false, false};
    ChartSeries b_only{"solved by " + b.label + " only", {}, false, false};
    ChartSeries neither{"solved by neither", {}, false, false};
    for (const Pair &pair : pairs) {
        // An empty side takes its edge value: a pair solved by the first curve at 20 and not by
        // the second, whose edge is 100, goes to `a_only` as (20, 100).
        ChartSeries &series = pair.a ? (pair.b ? both : a_only) : (pair.b ? b_only : neither);
        series.points.emplace_back(pair.a.value_or(edge_a.value), pair.b.value_or(edge_b.value));
    }
    // Must be worked out before the loop below, which moves the series away.
    bool unsolved = !a_only.points.empty() || !b_only.points.empty() || !neither.points.empty();
    for (ChartSeries *series : {&both, &a_only, &b_only, &neither})
        if (!series->points.empty()) {
            series->label += " (" + std::to_string(series->points.size()) + ")";
            chart.series.push_back(std::move(*series));
        }
    chart.guides.push_back({ChartGuide::Kind::Diagonal, 0, "y = x"});
    for (auto [edge, kind] :
         {std::pair{edge_a, ChartGuide::Kind::AtX}, std::pair{edge_b, ChartGuide::Kind::AtY}})
        if (edge.limit || unsolved)
            chart.guides.push_back({kind, edge.value, edge.limit ? edge.limit : "not solved"});
    return chart;
}

// Unlike the cactus chart, cost runs along x and the height is a fraction, so curves over
// different numbers of pairs can be compared.
Chart run_length_chart(const std::vector<LabelledResults> &results, PlotMeasure measure,
                       SolvedRule rule) {
    Chart chart;
    MeasureNames names = names_of(measure);
    chart.title = std::string("Run-length distribution: ") + names.axis;
    chart.x_label = names.axis;
    chart.y_label = "fraction of pairs solved";
    chart.log_x = true;
    chart.log_y = false;
    chart.caption = "solved: " + solved_rule_text(rule);
    chart.guides.push_back({ChartGuide::Kind::AtY, 1, "all pairs"});
    for (const ResultCurve &curve : result_curves(results)) {
        std::vector<double> measured = solved_figures(curve, names, rule, chart.notes);
        if (measured.empty()) continue;
        ChartSeries series;
        series.label = curve.label;
        // Counts all of the curve's pairs, unsolved ones and those without a figure included, so a
        // curve reaches 1 only if each pair was solved with a drawable figure. It cannot be 0
        // here, since `measured` is not empty.
        double n = double(curve.lines.size());
        for (size_t k = 0; k < measured.size(); ++k) {
            // Two points per figure draw a vertical step. With 4 pairs and figures 3 and 8 the
            // points are (3, 0), (3, 0.25), (8, 0.25) and (8, 0.5).
            series.points.emplace_back(measured[k], double(k) / n);
            series.points.emplace_back(measured[k], double(k + 1) / n);
        }
        chart.series.push_back(std::move(series));
    }
    return chart;
}

// Works on files rather than curves, so runners within one file share its series. Unsolved seeds
// are drawn too, at the fuel they used.
Chart seed_chart(const std::vector<LabelledResults> &results, const std::string &instance,
                 SolvedRule rule) {
    Chart chart;
    chart.caption = "solved: " + solved_rule_text(rule);
    chart.title = "Fuel per seed on " + instance;
    chart.x_label = "seed number";
    chart.y_label = "fuel used";
    chart.empty_text = "no seed with fuel to draw";
    bool any = false;
    for (const LabelledResults &file : results) {
        ChartSeries solved_seeds{file.label + ": solved", {}, false, true};
        ChartSeries unsolved{file.label + ": not solved", {}, false, false};
        size_t undrawable = 0;
        for (const ResultLine &line : file.lines) {
            if (result_instance_name(line.value, line.where) != instance) continue;
            // Set before the figures are checked: an instance whose lines have nothing to draw
            // yields an empty chart with notes, and only a name that no line carries throws.
            any = true;
            auto seed = number_of(line.value, "seed_number");
            auto fuel = drawable(line.value, "fuel_used");
            if (!seed || !fuel) {
                ++undrawable;
                continue;
            }
            (solved(line.value, rule) ? solved_seeds : unsolved).points.emplace_back(*seed, *fuel);
        }
        if (undrawable > 0)
            chart.notes.push_back(std::to_string(undrawable) + " of the seeds of '" + file.label +
                                  "' are not drawn: they have no seed number or no fuel figure "
                                  "above 0 to put on the log axis.");
        if (!solved_seeds.points.empty()) chart.series.push_back(std::move(solved_seeds));
        if (!unsolved.points.empty()) chart.series.push_back(std::move(unsolved));
    }
    if (!any)
        throw InputError("no result line is about the instance '" + instance +
                         "' (name it as the lines do: its path, or \"track \" and "
                         "the track).");
    return chart;
}

}  // namespace velk::host
