#include "host/campaigns/plot_data.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "host/campaigns/result_line.h"
#include "host/formats/input_error.h"

namespace velk::host {

namespace {

std::string text_of(const nlohmann::json &line, const char *name) {
    auto field = line.find(name);
    return field != line.end() && field->is_string() ? field->get<std::string>() : std::string();
}

std::optional<double> number_of(const nlohmann::json &line, const char *name) {
    auto field = line.find(name);
    if (field == line.end() || !field->is_number()) return std::nullopt;
    return field->get<double>();
}

std::string module_name(const nlohmann::json &line) {
    std::string module = text_of(line, "module");
    size_t slash = module.find_last_of('/');
    std::string name = slash == std::string::npos ? module : module.substr(slash + 1);
    std::string build = text_of(line, "module_sha256");
    if (!build.empty()) name += " " + build.substr(0, 8);
    return name.empty() ? "unknown module" : name;
}

}  // namespace

Chart cactus_chart(const std::vector<LabelledResults> &results, CactusMeasure measure) {
    Chart chart;
    bool fuel = measure == CactusMeasure::Fuel;
    chart.title = fuel ? "Solved pairs against fuel used" : "Solved pairs against wall time";
    chart.x_label = "solved (instance, seed) pairs";
    chart.y_label = fuel ? "fuel used" : "wall time (s)";
    const char *field = fuel ? "fuel_used" : "wall_seconds";
    for (const LabelledResults &file : results) {
        // Curves in the order their modules first appear in the file.
        std::vector<std::string> modules;
        std::map<std::string, std::vector<double>> values;
        for (const ResultLine &line : file.lines) {
            std::string module = module_name(line.value);
            if (!values.count(module)) modules.push_back(module);
            std::vector<double> &measured = values[module];
            auto value = number_of(line.value, field);
            if (text_of(line.value, "status") == "satisfied" && value && *value > 0)
                measured.push_back(*value);
        }
        for (const std::string &module : modules) {
            std::vector<double> &measured = values[module];
            std::sort(measured.begin(), measured.end());
            ChartSeries series;
            series.label = modules.size() > 1 ? file.label + " (" + module + ")" : file.label;
            for (size_t k = 0; k < measured.size(); ++k)
                series.points.emplace_back(double(k + 1), measured[k]);
            chart.series.push_back(std::move(series));
        }
    }
    return chart;
}

Chart seed_chart(const std::vector<LabelledResults> &results, const std::string &instance) {
    Chart chart;
    chart.title = "Fuel per seed on " + instance;
    chart.x_label = "seed number";
    chart.y_label = "fuel used";
    bool any = false;
    for (const LabelledResults &file : results) {
        ChartSeries solved{file.label + ": solved", {}, false, true};
        ChartSeries unsolved{file.label + ": not solved", {}, false, false};
        for (const ResultLine &line : file.lines) {
            if (result_instance_name(line.value, line.where) != instance) continue;
            any = true;
            auto seed = number_of(line.value, "seed_number");
            auto fuel = number_of(line.value, "fuel_used");
            if (!seed || !fuel || *fuel <= 0) continue;
            bool is_solved = text_of(line.value, "status") == "satisfied";
            (is_solved ? solved : unsolved).points.emplace_back(*seed, *fuel);
        }
        if (!solved.points.empty()) chart.series.push_back(std::move(solved));
        if (!unsolved.points.empty()) chart.series.push_back(std::move(unsolved));
    }
    if (!any)
        throw InputError("no result line is about the instance '" + instance +
                         "' (name it as the lines do: its path, or \"track \" and "
                         "the track).");
    return chart;
}

}  // namespace velk::host
