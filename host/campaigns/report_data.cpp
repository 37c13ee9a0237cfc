/*
 * Turns labelled result lines into the tables of a report. build_report takes the curves of
 * result_curves as configurations, finds or adds the set and the row of every line, and stores the
 * line's cell at the configuration's index; the same index later selects cells and summaries. Once
 * the rows are filled it shortens the set names, sorts the rows and works out the summaries.
 * report_by_instance folds neighbouring rows of one instance, so it needs that sort and a report
 * that still has a row per pair.
 */
#include "host/campaigns/report_data.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>

#include "host/campaigns/result_figures.h"
#include "host/campaigns/result_line.h"
#include "host/campaigns/result_views.h"
#include "host/campaigns/statistics.h"

namespace velk::host {

namespace {

// A missing field and one that is no string both give the empty text, which run_of takes as not
// recorded.
std::string text_of(const nlohmann::json &line, const char *name) {
    auto field = line.find(name);
    return field != line.end() && field->is_string() ? field->get<std::string>() : std::string();
}

// "sat_maximize.so, build 32f34903, budget 100000000000, timeout 60 s,
// hyperparameters {...}": what a line records of how it was run.
std::string run_of(const nlohmann::json &line) {
    std::string module = text_of(line, "module"), build = text_of(line, "module_sha256");
    std::string text;
    if (!module.empty()) {
        text = "module " + module;
    } else if (!text_of(line, "solver_program").empty()) {
        text = "solver " + text_of(line, "solver_program");
        build = text_of(line, "solver_sha256");
        if (!text_of(line, "solver_command").empty())
            text += ", command " + text_of(line, "solver_command");
    } else {
        text = "module unknown";
    }
    // The finished text is also the key by which build_report tells settings apart, so two builds
    // are one run there when their first 12 characters and the rest of the text agree.
    if (!build.empty()) text += ", build " + build.substr(0, 12);
    auto budget = line.find("fuel_budget");
    if (budget != line.end() && budget->is_number()) text += ", budget " + budget->dump();
    for (const char *field : {"timeout", "timeout_seconds"}) {
        auto timeout = line.find(field);
        if (timeout != line.end() && timeout->is_number())
            text += ", timeout " + timeout->dump() + " s";
    }
    auto settings = line.find("hyperparameters");
    if (settings != line.end() && settings->is_string())
        text += ", hyperparameters " + settings->get<std::string>();
    return text;
}

ReportCell cell_of(const ResultLine &line, SolvedRule rule) {
    ResultFigures figures = result_figures(line.value, line.where);
    ReportCell cell;
    cell.status = figures.status;
    // A pair counts as 0 or 1 solved of the default 1 run, so that a pair's cell and an instance's
    // cell can be read the same way.
    cell.solved = figures.solved(rule) ? 1 : 0;
    cell.fuel = figures.fuel_used;
    if (cell.fuel) cell.fuel_text = line.value["fuel_used"].dump();
    cell.wall_seconds = figures.wall_seconds;
    cell.cpu_seconds = figures.cpu_seconds;
    cell.peak_memory_bytes = figures.peak_rss_bytes;
    cell.flips = figures.flips;
    return cell;
}

ReportSummary::Median median_of(const std::vector<const ReportCell *> &solved,
                                std::optional<double> ReportCell::*figure) {
    // Cells without the figure are left out rather than taken as 0, and the count returned with
    // the median says how many had it: of three solved pairs with flips 10, none and 30, two
    // count.
    std::vector<double> values;
    for (const ReportCell *cell : solved)
        if (cell->*figure) values.push_back(*(cell->*figure));
    if (values.empty()) return {};
    return {median(values), values.size()};
}

ReportSummary summary_of(const ReportSet &set, size_t configuration) {
    ReportSummary summary;
    std::vector<const ReportCell *> solved;
    for (const ReportRow &row : set.rows) {
        const std::optional<ReportCell> &cell = row.cells[configuration];
        // A configuration without a line for the pair did not run it, so the pair is missing from
        // its count instead of being unsolved.
        if (!cell) continue;
        ++summary.pairs;
        if (cell->status == kWrongStatus) ++summary.wrong;
        if (cell->solved != 0) solved.push_back(&*cell);
    }
    summary.solved = solved.size();
    summary.fuel = median_of(solved, &ReportCell::fuel);
    summary.wall_seconds = median_of(solved, &ReportCell::wall_seconds);
    summary.cpu_seconds = median_of(solved, &ReportCell::cpu_seconds);
    summary.peak_memory_bytes = median_of(solved, &ReportCell::peak_memory_bytes);
    summary.flips = median_of(solved, &ReportCell::flips);
    return summary;
}

}  // namespace

Report build_report(const std::vector<LabelledResults> &results, SolvedRule rule,
                    std::optional<double> time_limit) {
    std::vector<ResultCurve> curves = result_curves(results);
    Report report;
    report.rule = rule;
    report.solvers = build_solver_table(results, rule, time_limit);
    // Keyed by the set's name as the lines give it; the value is its index in report.sets and,
    // since the two grow together, in row_index.
    std::map<std::string, size_t> set_index;
    // Per set, the row of each pair key.
    std::vector<std::map<std::string, size_t>> row_index;
    for (size_t c = 0; c < curves.size(); ++c) {
        ReportConfiguration configuration{curves[c].label, {}};
        for (const ResultLine *line : curves[c].lines) {
            std::string run = run_of(line->value);
            if (std::find(configuration.runs.begin(), configuration.runs.end(), run) ==
                configuration.runs.end())
                configuration.runs.push_back(run);
        }
        report.configurations.push_back(std::move(configuration));
        for (const ResultLine *line : curves[c].lines) {
            std::string set = text_of(line->value, "set");
            auto [found, added] = set_index.emplace(set, report.sets.size());
            if (added) {
                report.sets.push_back({set, {}, {}});
                row_index.emplace_back();
            }
            ReportSet &into = report.sets[found->second];
            std::string key = result_pair_key(line->value, line->where);
            // Rows are only appended during this loop, so the stored index holds until the sort
            // below, after which row_index is no longer used.
            auto [row, new_row] = row_index[found->second].emplace(key, into.rows.size());
            if (new_row)
                into.rows.push_back({result_instance_name(line->value, line->where),
                                     line->value.contains("seed_number")
                                         ? std::optional<double>(line->value["seed_number"])
                                         : std::nullopt,
                                     text_of(line->value, "seed"),
                                     {}});
            // Sizing for all curves leaves an absent cell for each configuration without a line
            // for this pair. A second line of the pair in the same curve would replace the first.
            into.rows[row->second].cells.resize(curves.size());
            into.rows[row->second].cells[c] = cell_of(*line, rule);
        }
    }
    std::vector<std::string> names;
    for (const ReportSet &set : report.sets) names.push_back(set.name);
    std::map<std::string, std::string> shown = short_set_names(names);
    for (ReportSet &set : report.sets) {
        set.name = shown[set.name];
        for (ReportRow &row : set.rows) row.cells.resize(curves.size());
        // Puts the rows of an instance next to each other. An absent seed number sorts before any
        // number, and rows with equal numbers fall back to the seed text.
        std::stable_sort(set.rows.begin(), set.rows.end(),
                         [](const ReportRow &a, const ReportRow &b) {
                             return std::tie(a.instance, a.seed_number, a.seed) <
                                    std::tie(b.instance, b.seed_number, b.seed);
                         });
        for (size_t c = 0; c < curves.size(); ++c) set.summaries.push_back(summary_of(set, c));
    }
    return report;
}

namespace {

// One configuration's cell for the pairs of one instance.
std::optional<ReportCell> instance_cell(const std::vector<const ReportCell *> &pairs) {
    // Having no line at all gives an absent cell, not an unsolved one.
    if (pairs.empty()) return std::nullopt;
    ReportCell cell;
    cell.runs = pairs.size();
    std::vector<const ReportCell *> solved;
    for (const ReportCell *pair : pairs)
        if (pair->solved) solved.push_back(pair);
    cell.solved = solved.size();
    cell.status = cell.solved == cell.runs ? "solved" : cell.solved == 0 ? "unsolved" : "some";
    cell.fuel = median_of(solved, &ReportCell::fuel).value;
    if (cell.fuel) {
        // A whole median prints without decimals and a fractional one with a single digit: 4 as
        // "4", 3.5 as "3.5". The digits come from a double, so unlike a pair's fuel_text they can
        // be rounded above 2^53.
        char text[40];
        std::snprintf(text, sizeof text, *cell.fuel == std::floor(*cell.fuel) ? "%.0f" : "%.1f",
                      *cell.fuel);
        cell.fuel_text = text;
    }
    cell.wall_seconds = median_of(solved, &ReportCell::wall_seconds).value;
    cell.cpu_seconds = median_of(solved, &ReportCell::cpu_seconds).value;
    cell.peak_memory_bytes = median_of(solved, &ReportCell::peak_memory_bytes).value;
    cell.flips = median_of(solved, &ReportCell::flips).value;
    return cell;
}

}  // namespace

Report report_by_instance(Report report) {
    report.by_instance = true;
    size_t configurations = report.configurations.size();
    for (ReportSet &set : report.sets) {
        std::vector<ReportRow> rows;
        // The pair rows are sorted by instance: each run of one instance
        // becomes a row.
        for (size_t first = 0; first < set.rows.size();) {
            size_t end = first;
            while (end < set.rows.size() && set.rows[end].instance == set.rows[first].instance)
                ++end;
            // With rows of instances a, a, a, b, first is 0 and end is 3, which gives a row of 3
            // seeds. That counts the seeds run by any configuration; a cell's own runs counts
            // those its configuration has a line for.
            ReportRow row{set.rows[first].instance, double(end - first), "", {}};
            for (size_t c = 0; c < configurations; ++c) {
                std::vector<const ReportCell *> pairs;
                for (size_t r = first; r < end; ++r)
                    if (set.rows[r].cells[c]) pairs.push_back(&*set.rows[r].cells[c]);
                row.cells.push_back(instance_cell(pairs));
            }
            rows.push_back(std::move(row));
            first = end;
        }
        // Replaced only now, as the pointers handed to instance_cell lead into the old rows.
        set.rows = std::move(rows);
    }
    return report;
}

}  // namespace velk::host
