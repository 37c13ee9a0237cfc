#include "host/campaigns/result_line.h"

#include <stdexcept>

#include "host/formats/content_hash.h"
#include "host/formats/input_error.h"
#include "host/formats/seed_text.h"
#include "host/run/solve.h"

namespace velk::host {

namespace {

using nlohmann::ordered_json;

constexpr const char *kColumns[] = {"set",
                                    "instance",
                                    "track",
                                    "instance_sha256",
                                    "seed_number",
                                    "seed",
                                    "status",
                                    "fuel_used",
                                    "fuel_budget",
                                    "max_flips",
                                    "runtime_signature",
                                    "total_memory_usage",
                                    "curr_memory_usage",
                                    "max_memory_usage",
                                    "num_reports",
                                    "reports_sha256",
                                    "wall_seconds",
                                    "memory_limit",
                                    "module",
                                    "module_sha256",
                                    "velk",
                                    "error",
                                    "signature",
                                    "signal"};

std::string csv_field(const ordered_json &value) {
    if (value.is_null()) return "";
    std::string text = value.is_string() ? value.get<std::string>() : value.dump();
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string reports_digest(const IsolatedOutcome &outcome) {
    std::string text;
    for (const auto &report : outcome.reports) text += assignment_text(report) + '\n';
    return sha256_hex(text);
}

}  // namespace

ordered_json result_line_json(const CampaignPair &pair, const IsolatedOutcome &outcome,
                              const CampaignIdentity &identity) {
    ordered_json line;
    const CampaignInstance &instance = *pair.instance;
    line["set"] = instance.set;
    if (instance.track) {
        line["instance"] = nullptr;
        line["track"] = instance.name;
    } else {
        line["instance"] = instance.name;
    }
    line["instance_sha256"] = pair.instance_sha256;
    line["seed_number"] = pair.seed_number;
    line["seed"] = seed_hex(pair.seed);
    line["status"] = status_name(outcome.status);
    auto used = outcome.fuel_used();
    line["fuel_used"] = used ? ordered_json(*used) : ordered_json(nullptr);
    if (outcome.before)
        line["fuel_budget"] = outcome.before->fuel_remaining;
    else
        line["fuel_budget"] = identity.fuel ? ordered_json(*identity.fuel) : ordered_json(nullptr);
    line["max_flips"] = pair.max_flips;
    auto figure = [&](auto member) {
        return outcome.after ? ordered_json((*outcome.after).*member) : ordered_json(nullptr);
    };
    line["runtime_signature"] = figure(&MeteringFigures::runtime_signature);
    line["total_memory_usage"] = figure(&MeteringFigures::total_memory_usage);
    line["curr_memory_usage"] = figure(&MeteringFigures::curr_memory_usage);
    line["max_memory_usage"] = figure(&MeteringFigures::max_memory_usage);
    line["num_reports"] = outcome.reports.size();
    line["reports_sha256"] = reports_digest(outcome);
    line["wall_seconds"] = outcome.wall_seconds;
    line["memory_limit"] =
        identity.memory_limit ? ordered_json(*identity.memory_limit) : ordered_json(nullptr);
    line["module"] = identity.module_path;
    line["module_sha256"] = identity.module_sha256;
    line["velk"] = identity.velk_build;
    if (outcome.error) line["error"] = *outcome.error;
    if (outcome.printed_signature) line["signature"] = *outcome.printed_signature;
    if (outcome.signal_number) line["signal"] = signal_name(*outcome.signal_number);
    return line;
}

std::string result_csv_header() {
    std::string header;
    for (const char *column : kColumns) {
        if (!header.empty()) header += ',';
        header += column;
    }
    return header;
}

std::string result_csv_row(const ordered_json &line) {
    std::string row;
    bool first = true;
    for (const char *column : kColumns) {
        if (!first) row += ',';
        first = false;
        auto field = line.find(column);
        if (field != line.end()) row += csv_field(*field);
    }
    return row;
}

std::string result_instance_name(const nlohmann::json &line, const std::string &where) {
    auto instance = line.find("instance");
    if (instance != line.end() && instance->is_string()) return instance->get<std::string>();
    auto track = line.find("track");
    if (track != line.end() && track->is_string()) return "track " + track->get<std::string>();
    throw InputError(where + ": a result line needs the field \"instance\" or \"track\".");
}

std::string result_pair_key(const nlohmann::json &line, const std::string &where) {
    std::string instance = result_instance_name(line, where);
    auto seed = line.find("seed");
    if (seed == line.end() || !seed->is_string())
        throw InputError(where + ": the field \"seed\" must be a string.");
    return pair_key(instance, seed->get<std::string>());
}

}  // namespace velk::host
