#include "host/campaigns/batch_summary.h"

#include <cstdio>
#include <map>
#include <stdexcept>

#include "host/campaigns/statistics.h"
#include "host/formats/input_error.h"
#include "host/formats/printf_text.h"
#include "host/run/solve_status.h"

namespace velk::host {

SeedRecord seed_record_from_json(const nlohmann::json &line, const std::string &where) {
    auto bad = [&](const std::string &why) { return InputError(where + ": " + why + "."); };
    if (!line.is_object()) throw bad("a result line must be a JSON object");
    SeedRecord record;
    auto status = line.find("status");
    if (status == line.end() || !status->is_string())
        throw bad("the field \"status\" must be a string");
    record.status = status->get<std::string>();
    auto fuel = line.find("fuel_used");
    if (fuel != line.end() && !fuel->is_null()) {
        if (!fuel->is_number()) throw bad("the field \"fuel_used\" must be a number or null");
        record.fuel_used = fuel->get<double>();
    }
    auto wall = line.find("wall_seconds");
    if (wall == line.end() || !wall->is_number())
        throw bad("the field \"wall_seconds\" must be a number");
    record.wall_seconds = wall->get<double>();
    return record;
}

std::string summary_table(const std::vector<SeedRecord> &records, const SummaryContext &context) {
    std::map<std::string, uint64_t> counts;
    std::vector<double> fuel, wall;
    for (const SeedRecord &record : records) {
        ++counts[record.status];
        if (record.fuel_used) fuel.push_back(*record.fuel_used);
        wall.push_back(record.wall_seconds);
    }
    uint64_t finished = records.size();
    std::string out;
    if (context.planned)
        out += printf_text("pairs           %llu of %llu finished%s\n",
                           (unsigned long long)finished, (unsigned long long)*context.planned,
                           context.interrupted ? " (interrupted)" : "");
    else
        out += printf_text("pairs           %llu\n", (unsigned long long)finished);
    double fraction = finished == 0 ? 0 : 100.0 * double(counts["satisfied"]) / double(finished);
    out += printf_text("satisfied       %llu (%.1f%%)\n", (unsigned long long)counts["satisfied"],
                       fraction);
    for (SolveStatus kind : kSolveStatuses) {
        std::string status(status_name(kind));
        if (kind != SolveStatus::Satisfied && counts[status] != 0)
            out += printf_text("%-15s %llu\n", status.c_str(), (unsigned long long)counts[status]);
    }
    if (!fuel.empty())
        out += printf_text("fuel used       median %.0f, p90 %.0f, max %.0f\n", median(fuel),
                           percentile(fuel, 90), maximum(fuel));
    if (!wall.empty())
        out +=
            printf_text("wall per pair   median %.3f s, max %.3f s\n", median(wall), maximum(wall));
    if (context.total_seconds) {
        out += printf_text("total time      %.3f s\n", *context.total_seconds);
    } else {
        double sum = 0;
        for (double seconds : wall) sum += seconds;
        out += printf_text("summed wall     %.3f s\n", sum);
    }
    return out;
}

}  // namespace velk::host
