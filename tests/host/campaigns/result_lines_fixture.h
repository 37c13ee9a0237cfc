// Result lines for the campaign tests, written by the writer velk batch
// uses (result_line_json), for one campaign of a metered module.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/campaigns/result_file.h"
#include "host/campaigns/result_line.h"
#include "host/formats/seed_text.h"

namespace velk::testing {

inline host::CampaignIdentity campaign_identity() {
    host::CampaignIdentity identity;
    identity.module_path = "build/bin/sat_maximize.so";
    identity.module_sha256 = std::string(64, 'a');
    identity.velk_build = "velk 0.1.0 (commit 0123456, clang 14.0.6)";
    identity.fuel = 1000000;
    identity.memory_limit = uint64_t{1} << 30;
    identity.timeout_seconds = 10;
    identity.solver = "sat_maximize";
    return identity;
}

// How one pair ended, as far as the lines of these tests need.
struct PairEnd {
    std::string instance;
    uint64_t seed_number = 0;
    host::SolveStatus status = host::SolveStatus::Satisfied;
    // Fuel charged by the call; absent for a call whose figures are unknown.
    std::optional<uint64_t> fuel_used;
    double wall_seconds = 0;
};

inline host::IsolatedOutcome outcome_of(const PairEnd &end) {
    host::IsolatedOutcome outcome;
    outcome.status = end.status;
    if (end.fuel_used) {
        host::MeteringFigures before, after;
        before.fuel_remaining = 1000000;
        after.fuel_remaining = before.fuel_remaining - static_cast<int64_t>(*end.fuel_used);
        after.runtime_signature = 77;
        after.total_memory_usage = 4096;
        after.max_memory_usage = 2048;
        outcome.before = before;
        outcome.after = after;
    }
    if (end.status == host::SolveStatus::Satisfied) outcome.reports = {{1, 0, 1}};
    outcome.wall_seconds = end.wall_seconds;
    outcome.cpu_seconds = end.wall_seconds;
    outcome.peak_rss_bytes = 1 << 20;
    return outcome;
}

// The line velk batch writes for `end`, without its line break.
inline std::string result_line_text(const PairEnd &end,
                                    const host::CampaignIdentity &identity = campaign_identity()) {
    host::CampaignInstance instance{end.instance, std::nullopt, "set"};
    host::CampaignPair pair;
    pair.instance = &instance;
    pair.seed_number = end.seed_number;
    pair.seed = host::seed_for_number(end.seed_number, {});
    pair.instance_sha256 = std::string(64, 'b');
    pair.max_flips = 5000;
    return host::result_line_json(pair, outcome_of(end), identity).dump();
}

// The lines of `ends`, one a line, read back as summaries and compare read
// them.
inline std::vector<host::ResultLine> result_lines(const std::vector<PairEnd> &ends,
                                                  const std::string &source) {
    std::string text;
    for (const PairEnd &end : ends) text += result_line_text(end) + "\n";
    return host::parse_result_lines(text, source).lines;
}

}  // namespace velk::testing
