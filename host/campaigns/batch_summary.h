// The summary of a batch's results: how many (instance, seed) pairs ended
// how, and the spread of fuel and time. Built from the JSON lines a batch
// prints, so that the results of several machines can be merged and
// summarised alike.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velk::host {

// What the summary needs of one seed's result line.
struct SeedRecord {
    std::string status;
    std::optional<double> fuel_used;
    double wall_seconds = 0;
};

// Reads the fields "status", "fuel_used" and "wall_seconds" of one result
// line. Throws std::invalid_argument naming `where` when one is missing or
// of the wrong kind.
SeedRecord seed_record_from_json(const nlohmann::json &line, const std::string &where);

struct SummaryContext {
    // Seeds the batch set out to solve; absent when merely summarising lines.
    std::optional<uint64_t> planned;
    // Wall time of the whole batch; absent when merely summarising lines.
    std::optional<double> total_seconds;
    bool interrupted = false;
};

// A few aligned lines: pairs finished, the count of each status with the
// satisfied fraction, fuel used (median, p90, max), wall time per pair
// (median, max) and the total time (or the summed wall time of the pairs).
std::string summary_table(const std::vector<SeedRecord> &records, const SummaryContext &context);

}  // namespace velk::host
