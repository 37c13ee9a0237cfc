#include "host/campaigns/report_data.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "host/campaigns/result_figures.h"
#include "host/campaigns/result_line.h"
#include "host/campaigns/statistics.h"

namespace velk::host {

namespace {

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
    } else if (!text_of(line, "solver").empty()) {
        text = "solver " + text_of(line, "solver");
        build = text_of(line, "solver_sha256");
        if (!text_of(line, "solver_command").empty())
            text += ", command " + text_of(line, "solver_command");
    } else {
        text = "module unknown";
    }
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

ReportCell cell_of(const ResultLine &line) {
    ResultFigures figures = result_figures(line.value, line.where);
    ReportCell cell{figures.status,       figures.fuel_used,   "",
                    figures.wall_seconds, figures.cpu_seconds, figures.peak_rss_bytes};
    if (cell.fuel) cell.fuel_text = line.value["fuel_used"].dump();
    return cell;
}

ReportSummary::Median median_of(const std::vector<const ReportCell *> &solved,
                                std::optional<double> ReportCell::*figure) {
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
        if (!cell) continue;
        ++summary.pairs;
        if (cell->status == kWrongStatus) ++summary.wrong;
        if (cell->status == "satisfied") solved.push_back(&*cell);
    }
    summary.solved = solved.size();
    summary.fuel = median_of(solved, &ReportCell::fuel);
    summary.wall_seconds = median_of(solved, &ReportCell::wall_seconds);
    summary.cpu_seconds = median_of(solved, &ReportCell::cpu_seconds);
    summary.peak_memory_bytes = median_of(solved, &ReportCell::peak_memory_bytes);
    return summary;
}

}  // namespace

Report build_report(const std::vector<LabelledResults> &results) {
    std::vector<ResultCurve> curves = result_curves(results);
    Report report;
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
            auto [row, new_row] = row_index[found->second].emplace(key, into.rows.size());
            if (new_row)
                into.rows.push_back({result_instance_name(line->value, line->where),
                                     line->value.contains("seed_number")
                                         ? std::optional<double>(line->value["seed_number"])
                                         : std::nullopt,
                                     text_of(line->value, "seed"),
                                     {}});
            into.rows[row->second].cells.resize(curves.size());
            into.rows[row->second].cells[c] = cell_of(*line);
        }
    }
    for (ReportSet &set : report.sets) {
        for (ReportRow &row : set.rows) row.cells.resize(curves.size());
        std::stable_sort(set.rows.begin(), set.rows.end(),
                         [](const ReportRow &a, const ReportRow &b) {
                             return std::tie(a.instance, a.seed_number, a.seed) <
                                    std::tie(b.instance, b.seed_number, b.seed);
                         });
        for (size_t c = 0; c < curves.size(); ++c) set.summaries.push_back(summary_of(set, c));
    }
    return report;
}

}  // namespace velk::host
