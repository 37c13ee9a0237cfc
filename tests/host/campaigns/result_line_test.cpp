// A result line written as velk batch writes it and read back as resume,
// summarize and compare read it: what went in comes out, in JSON and CSV.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/campaigns/result_figures.h"
#include "host/campaigns/result_file.h"
#include "host/campaigns/result_line.h"
#include "host/campaigns/result_lines_fixture.h"
#include "host/formats/seed_text.h"
#include "host/formats/track_text.h"

namespace velk::host {
namespace {

using testing::campaign_identity;

// The fields of one CSV row (quoted fields as RFC 4180 writes them).
std::vector<std::string> csv_fields(const std::string &row) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < row.size(); ++i) {
        char c = row[i];
        if (quoted && c == '"' && i + 1 < row.size() && row[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

struct Case {
    const char *name;
    CampaignInstance instance;
    IsolatedOutcome outcome;
    // With tries: the tries that ran and the fuel of those before the last.
    uint64_t tries = 1;
    uint64_t earlier_fuel = 0;
    // What the line must read back as.
    const char *status;
    std::optional<double> fuel_used;
};

std::vector<Case> cases() {
    auto metered = [](uint64_t used) {
        return testing::outcome_of({"", 0, SolveStatus::Satisfied, used, 0.25});
    };
    const CampaignInstance file{"sets/a.cnf", std::nullopt, "sets"};
    Track track = parse_track("num_variables=20,clause_ratio_permille=4260");

    IsolatedOutcome exhausted = metered(1000000);
    exhausted.status = SolveStatus::FuelExhausted;
    exhausted.reports.clear();
    exhausted.printed_signature = 6782362072409567245u;

    // A crash leaves the metering unknown, and its message has every byte
    // that a CSV field must quote.
    IsolatedOutcome crashed;
    crashed.status = SolveStatus::Signal;
    crashed.signal_number = 11;
    crashed.error = "the module said \"no\", then\nstopped";
    crashed.wall_seconds = 0.5;
    crashed.descendants_killed = true;

    return {
        {.name = "satisfied",
         .instance = file,
         .outcome = metered(1234),
         .status = "satisfied",
         .fuel_used = 1234},
        {.name = "exhausted, of a track",
         .instance = {format_track(track), track, "generated"},
         .outcome = exhausted,
         .status = "fuel_exhausted",
         .fuel_used = 1000000},
        {.name = "signal",
         .instance = {"sets/b,c.cnf", std::nullopt, "sets"},
         .outcome = crashed,
         .status = "signal",
         .fuel_used = std::nullopt},
        // With tries, the fuel of them all.
        {.name = "tries",
         .instance = file,
         .outcome = metered(100),
         .tries = 3,
         .earlier_fuel = 900,
         .status = "satisfied",
         .fuel_used = 1000},
    };
}

TEST(ResultLine, WhatIsWrittenReadsBackTheSameInJsonAndCsv) {
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        CampaignIdentity identity = campaign_identity();
        if (c.tries > 1) identity.max_tries = 5;
        CampaignPair pair;
        pair.instance = &c.instance;
        pair.seed_number = 7;
        pair.seed = seed_for_number(7, {});
        pair.instance_sha256 = std::string(64, 'b');
        pair.tries = c.tries;
        pair.last_seed = seed_for_number(7 + c.tries - 1, {});
        pair.earlier_fuel = c.earlier_fuel;
        nlohmann::ordered_json written = result_line_json(pair, c.outcome, identity);

        ResultLines read = parse_result_lines(written.dump() + "\n", "r.jsonl");
        ASSERT_EQ(read.lines.size(), 1u);
        EXPECT_FALSE(read.last_line_cut);
        const nlohmann::json &line = read.lines[0].value;

        EXPECT_EQ(result_pair_key(line, "r"),
                  pair_key(instance_key(c.instance), seed_hex(pair.seed)));
        ResultFigures figures = result_figures(line, "r");
        EXPECT_EQ(figures.status, c.status);
        EXPECT_EQ(figures.fuel_used, c.fuel_used);
        EXPECT_EQ(figures.wall_seconds, c.outcome.wall_seconds);
        EXPECT_EQ(figures.cpu_seconds, c.outcome.cpu_seconds);
        // What resume holds every line of a campaign to.
        nlohmann::ordered_json campaign = campaign_fields(identity);
        for (const auto &[name, value] : campaign.items())
            EXPECT_EQ(line.value(name, nlohmann::json()).dump(), value.dump()) << name;
        EXPECT_EQ(line.value("error", nlohmann::json()),
                  c.outcome.error ? nlohmann::json(*c.outcome.error) : nlohmann::json());

        // One CSV column a field, each holding the JSON's value.
        std::vector<std::string> header = csv_fields(result_csv_header());
        std::string row = result_csv_row(written);
        std::vector<std::string> fields = csv_fields(row);
        ASSERT_EQ(fields.size(), header.size()) << row;
        for (size_t i = 0; i < header.size(); ++i) {
            auto value = written.find(header[i]);
            std::string expected = value == written.end() || value->is_null() ? ""
                                   : value->is_string() ? value->get<std::string>()
                                                        : value->dump();
            EXPECT_EQ(fields[i], expected) << header[i];
        }
    }
}

// With tries, the flips of them all and of the last, and the fuel of the
// finished ones where the last try's is not known.
TEST(ResultLineTest, KeepsWhatTheFinishedTriesMeasuredWhenTheLastOneTimedOut) {
    CampaignInstance instance{"a.cnf", std::nullopt, "set"};
    CampaignIdentity identity;
    identity.max_tries = 3;
    CampaignPair pair;
    pair.instance = &instance;
    pair.instance_sha256 = std::string(64, 'a');
    pair.tries = 3;
    pair.earlier_fuel = 1234;
    pair.earlier_flips = 2000;

    IsolatedOutcome timed_out;
    timed_out.status = SolveStatus::Timeout;
    nlohmann::ordered_json line = result_line_json(pair, timed_out, identity);
    EXPECT_TRUE(line["fuel_used"].is_null());
    EXPECT_EQ(line["finished_tries_fuel"], 1234);
    EXPECT_TRUE(line["flips"].is_null());
    EXPECT_TRUE(line["last_try_flips"].is_null());
    check_result_line(line, "the line");

    IsolatedOutcome satisfied;
    satisfied.status = SolveStatus::Satisfied;
    satisfied.before = MeteringFigures{1000000, 0, 0, 0, 0};
    satisfied.after = MeteringFigures{999000, 0, 0, 0, 0};
    satisfied.flips = 17;
    line = result_line_json(pair, satisfied, identity);
    EXPECT_EQ(line["fuel_used"], 1234 + 1000);
    EXPECT_FALSE(line.contains("finished_tries_fuel"));
    EXPECT_EQ(line["flips"], 2017);
    EXPECT_EQ(line["last_try_flips"], 17);

    // An earlier try whose flips are not known leaves the sum unknown.
    pair.earlier_flips.reset();
    line = result_line_json(pair, satisfied, identity);
    EXPECT_TRUE(line["flips"].is_null());
    EXPECT_EQ(line["last_try_flips"], 17);
}

}  // namespace
}  // namespace velk::host
