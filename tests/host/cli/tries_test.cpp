// velk solve --tries: restarts with seeds s, s + 1, ... until one is
// satisfied, each try the very solve that batch makes of that seed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>

#include "host/run_velk.h"

namespace velk::testing {
namespace {

using nlohmann::json;

constexpr char kTrack[] = "num_variables=20,clause_ratio_permille=4267";
// Enough for some seeds of the instance below to be solved, not all.
constexpr char kFuel[] = "75000";

std::string write_instance(const ScratchDirectory &scratch) {
    std::string path = scratch.file("i.cnf");
    VelkRun run = run_velk(
        {"generate", "--seed", "1", "--track", kTrack, "--format", "dimacs", "--output", path});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    return path;
}

TEST(VelkSolveTries, EachTryIsTheBatchSolveOfItsSeedAndTheFirstSatisfiedEndsThem) {
    ScratchDirectory scratch;
    std::string instance = write_instance(scratch);
    VelkRun batch = run_velk({"batch", instance, "--seeds", "1..12", "--fuel", kFuel});
    ASSERT_EQ(batch.exit_status, 0) << batch.err;
    std::map<uint64_t, json> by_seed;
    for (const std::string &line : lines(batch.out)) {
        json value = json::parse(line);
        by_seed[value["seed_number"].get<uint64_t>()] = value;
    }
    uint64_t first_satisfied = 0;
    for (const auto &[seed, line] : by_seed)
        if (line["status"] == "satisfied") {
            first_satisfied = seed;
            break;
        }
    ASSERT_GT(first_satisfied, 1u) << "the fixture needs a failed first seed";

    VelkRun run =
        run_velk({"solve", instance, "--seed", "1", "--tries", "12", "--fuel", kFuel, "--json"});
    ASSERT_EQ(run.exit_status, 10) << run.err;
    json outcome = json::parse(run.out);
    ASSERT_EQ(outcome["tries"].size(), first_satisfied) << outcome.dump(2);
    EXPECT_EQ(outcome["solved_on_try"], first_satisfied);
    EXPECT_EQ(outcome["tries_ended"], "satisfied");
    uint64_t total = 0;
    for (uint64_t i = 0; i < first_satisfied; ++i) {
        const json &attempt = outcome["tries"][i];
        const json &line = by_seed.at(i + 1);
        EXPECT_EQ(attempt["seed"], line["seed"]);
        EXPECT_EQ(attempt["seed_number"], i + 1);
        EXPECT_EQ(attempt["status"], line["status"]);
        EXPECT_EQ(attempt["fuel_used"], line["fuel_used"]);
        total += attempt["fuel_used"].get<uint64_t>();
    }
    EXPECT_EQ(outcome["total_fuel_used"], total);
    // The outcome shown is the satisfied try's.
    EXPECT_EQ(outcome["seed"], by_seed.at(first_satisfied)["seed"]);
    EXPECT_EQ(outcome["status"], "satisfied");

    VelkRun text = run_velk({"solve", instance, "--seed", "1", "--tries", "12", "--fuel", kFuel});
    ASSERT_EQ(text.exit_status, 10) << text.err;
    EXPECT_NE(text.out.find("c try 1: seed 1, " + by_seed.at(1)["status"].get<std::string>() +
                            ", fuel " + by_seed.at(1)["fuel_used"].dump() + ", "),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("c tries              " + std::to_string(first_satisfied) +
                            " of at most 12: satisfied on try " + std::to_string(first_satisfied) +
                            "\nc total fuel used    " + std::to_string(total) + "\n"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("\ns SATISFIABLE\n"), std::string::npos) << text.out;
}

// Without a count, the fuel of all tries together bounds them: no try
// starts once it is spent (a try may overspend it, as the search commits
// its fuel when it returns).
TEST(VelkSolveTries, UnlimitedTriesStopWhenTheirTotalFuelIsSpent) {
    ScratchDirectory scratch;
    std::string instance = write_instance(scratch);
    VelkRun run = run_velk({"solve", instance, "--seed", "1", "--tries", "unlimited", "--fuel",
                            "60000", "--total-fuel", "150000", "--json"});
    json outcome = json::parse(run.out);
    const json &tries = outcome["tries"];
    ASSERT_GE(tries.size(), 2u) << outcome.dump(2);
    uint64_t before_last = 0;
    for (size_t i = 0; i + 1 < tries.size(); ++i)
        before_last += tries[i]["fuel_used"].get<uint64_t>();
    EXPECT_LT(before_last, 150000u);
    if (outcome["tries_ended"] == "fuel") {
        EXPECT_GE(outcome["total_fuel_used"].get<uint64_t>(), 150000u);
        EXPECT_EQ(run.exit_status, 4);
    } else {
        EXPECT_EQ(outcome["tries_ended"], "satisfied") << outcome.dump(2);
    }
}

// --cpu-limit bounds all tries together, as --timeout does: it alone
// bounds unlimited tries, and each try gets what the earlier ones left.
TEST(VelkSolveTries, UnlimitedTriesStopWhenTheirCpuTimeIsSpent) {
    ScratchDirectory scratch;
    // Every assignment of three variables fails one of the eight clauses:
    // each try ends unknown at its flip budget, after about 0.3 s natively.
    std::string instance =
        scratch.write("unsat.cnf",
                      "p cnf 3 8\n1 2 3 0\n1 2 -3 0\n1 -2 3 0\n1 -2 -3 0\n-1 2 3 0\n"
                      "-1 2 -3 0\n-1 -2 3 0\n-1 -2 -3 0\n");
    VelkRun run =
        run_velk({"solve", instance, "--tries", "unlimited", "--cpu-limit", "0.5", "--json"});
    json outcome = json::parse(run.out);
    EXPECT_EQ(outcome["tries_ended"], "cpu_time") << outcome.dump(2);
    const json &tries = outcome["tries"];
    ASSERT_GE(tries.size(), 1u) << outcome.dump(2);
    double before_last = 0;
    for (size_t i = 0; i + 1 < tries.size(); ++i)
        before_last += tries[i]["cpu_seconds"].get<double>();
    EXPECT_LT(before_last, 0.5) << outcome.dump(2);
    // The last try got what was left, not a whole limit of its own.
    EXPECT_LT(outcome["total_cpu_seconds"].get<double>(), 0.8) << outcome.dump(2);
}

// batch --tries: pair i's tries are the solves of seeds i, i + n, i + 2n,
// ... (n seeds in the range, so that no try repeats another pair's first),
// and its line sums their fuel and says how many ran and which seed ended.
TEST(VelkBatchTries, APairsTriesAreTheSolvesOfSeedsARangeApart) {
    ScratchDirectory scratch;
    std::string instance = write_instance(scratch);
    VelkRun single = run_velk({"batch", instance, "--seeds", "1..24", "--fuel", kFuel});
    ASSERT_EQ(single.exit_status, 0) << single.err;
    std::map<uint64_t, json> by_seed;
    for (const std::string &line : lines(single.out)) {
        json value = json::parse(line);
        by_seed[value["seed_number"].get<uint64_t>()] = value;
    }
    VelkRun tried = run_velk(
        {"batch", instance, "--seeds", "1..6", "--fuel", kFuel, "--tries", "4", "--jobs", "3"});
    ASSERT_EQ(tried.exit_status, 0) << tried.err;
    std::vector<std::string> results = lines(tried.out);
    ASSERT_EQ(results.size(), 6u);
    bool some_retried = false;
    for (const std::string &text : results) {
        json line = json::parse(text);
        uint64_t seed = line["seed_number"];
        uint64_t fuel = 0, tries = 0;
        const json *last = nullptr;
        for (uint64_t k = 0; k < 4; ++k) {
            last = &by_seed.at(seed + 6 * k);
            fuel += (*last)["fuel_used"].get<uint64_t>();
            ++tries;
            if ((*last)["status"] == "satisfied") break;
        }
        some_retried = some_retried || tries > 1;
        EXPECT_EQ(line["tries"], tries) << text;
        EXPECT_EQ(line["max_tries"], 4) << text;
        EXPECT_EQ(line["fuel_used"], fuel) << text;
        EXPECT_EQ(line["status"], (*last)["status"]) << text;
        EXPECT_EQ(line["last_seed"], (*last)["seed"]) << text;
        EXPECT_EQ(line["reports_sha256"], (*last)["reports_sha256"]) << text;
        // The pair keeps its own seed: it pairs with other campaigns' lines.
        EXPECT_EQ(line["seed"], by_seed.at(seed)["seed"]) << text;
    }
    EXPECT_TRUE(some_retried) << "the fixture needs a pair not satisfied at once";
}

// Every sign of three variables, among so many that the flip budget is a
// few thousand flips: unsatisfiable, and nothing for simplification to
// fix, so that each try's search runs its whole budget.
std::string write_wide_unsatisfiable(const ScratchDirectory &scratch) {
    std::string text = "p cnf 1999000 8\n";
    for (int signs = 0; signs < 8; ++signs)
        text += std::string(signs & 1 ? "" : "-") + "1 " + (signs & 2 ? "" : "-") + "2 " +
                (signs & 4 ? "" : "-") + "3 0\n";
    return scratch.write("wide.cnf", text);
}

// Each try's flips are counted (a solved try's by the counting build, a
// try that ran out is its budget, a contradiction none) and the line sums
// them, the last try's apart; velk solve shows the same.
TEST(VelkBatchTries, FlipsAreEveryTrysTogetherAndTheLastTrysApart) {
    ScratchDirectory scratch;
    std::string satisfiable = write_instance(scratch);
    std::string wide = write_wide_unsatisfiable(scratch);
    std::string contradiction =
        scratch.write("contradiction.cnf", "p cnf 3 3\n1 0\n-1 0\n1 2 3 0\n");
    VelkRun run = run_velk({"batch", satisfiable, wide, contradiction, "--seeds", "1..3", "--tries",
                            "2", "--jobs", "3"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    std::vector<std::string> results = lines(run.out);
    ASSERT_EQ(results.size(), 9u);
    for (const std::string &text : results) {
        json line = json::parse(text);
        const std::string instance = line["instance"];
        ASSERT_TRUE(line["flips"].is_number_unsigned()) << text;
        uint64_t flips = line["flips"], last = line["last_try_flips"], budget = line["max_flips"];
        if (instance == wide) {
            EXPECT_EQ(line["status"], "unknown") << text;
            EXPECT_EQ(line["tries"], 2) << text;
            EXPECT_EQ(last, budget) << text;
            EXPECT_EQ(flips, 2 * budget) << text;
        } else if (instance == contradiction) {
            EXPECT_EQ(line["status"], "unknown") << text;
            EXPECT_EQ(flips, 0u) << text;
        } else {
            if (line["status"] != "satisfied") continue;
            EXPECT_GE(last, 1u) << text;
            EXPECT_LT(last, budget) << text;
            EXPECT_EQ(flips - last, line["tries"] == 1 ? 0 : budget) << text;
            // The very solve of the last seed, counted alone.
            VelkRun alone = run_velk(
                {"solve", satisfiable, "--seed", line["last_seed"].get<std::string>(), "--json"});
            EXPECT_EQ(json::parse(alone.out)["flips"], last) << alone.out;
        }
    }

    VelkRun tries = run_velk({"solve", wide, "--tries", "2", "--json"});
    json outcome = json::parse(tries.out);
    uint64_t budget = outcome["max_flips"];
    EXPECT_EQ(outcome["flips"], 2 * budget) << tries.out;
    EXPECT_EQ(outcome["last_try_flips"], budget) << tries.out;
    EXPECT_EQ(outcome["tries"][0]["flips"], budget) << tries.out;
}

// An unknown ending whose challenge shows that the search ran (every
// clause names two variables or more) takes its budget for its flips
// without any counting run; one whose clauses could make simplification
// end the solve is told by the counting build's set-up. Beside a copy of
// the module, a counting build that crashes shows which ran it.
TEST(VelkSolveFlips, ACountingRunOnlyWhereTheChallengeLeavesTheSearchInDoubt) {
    ScratchDirectory scratch;
    std::string module = scratch.file("sat_maximize.so");
    std::filesystem::copy_file(VELK_METERED_MODULE, module);
    std::filesystem::copy_file(VELK_CRASHING_MODULE, scratch.file("sat_maximize_counting.so"));
    std::string wide = write_wide_unsatisfiable(scratch);
    // The same with a unit clause of a variable in no other clause: the
    // search still runs, but only a set-up can tell.
    std::string with_unit =
        scratch.write("unit.cnf", read_text_file(wide).replace(0, 16, "p cnf 1999000 9\n") +
                                      "1998999 1998999 0\n");
    for (const std::string &instance : {wide, with_unit}) {
        SCOPED_TRACE(instance);
        VelkRun run = run_velk({"solve", instance, "--module", module, "--json"});
        ASSERT_EQ(run.exit_status, 0) << run.err;
        json outcome = json::parse(run.out);
        EXPECT_EQ(outcome["status"], "unknown");
        if (instance == wide) {
            EXPECT_EQ(outcome["flips"], outcome["max_flips"]) << run.out;
            EXPECT_FALSE(outcome.contains("flips_note")) << run.out;
        } else {
            EXPECT_TRUE(outcome["flips"].is_null()) << run.out;
            EXPECT_NE(outcome.value("flips_note", ""), "") << run.out;
        }
    }
    // A campaign's pairs alike, a file's seeds and tries sharing what was told.
    VelkRun batch =
        run_velk({"batch", wide, with_unit, "--module", module, "--seeds", "1..2", "--tries", "2"});
    ASSERT_EQ(batch.exit_status, 0) << batch.err;
    std::vector<std::string> results = lines(batch.out);
    ASSERT_EQ(results.size(), 4u) << batch.out;
    for (const std::string &text : results) {
        json line = json::parse(text);
        if (line["instance"] == wide)
            EXPECT_EQ(line["flips"], 2 * line["max_flips"].get<uint64_t>()) << text;
        else
            EXPECT_TRUE(line["flips"].is_null()) << text;
    }
}

TEST(VelkSolveTries, RefusesTriesWithoutABoundAndTotalFuelWithoutTries) {
    ScratchDirectory scratch;
    std::string instance = write_instance(scratch);
    struct Case {
        std::vector<std::string> options;
        const char *message;
    } cases[] = {
        {{"--tries", "unlimited"},
         "--tries unlimited needs a bound for all tries together: --timeout SECONDS, "
         "--cpu-limit SECONDS or --total-fuel N."},
        {{"--total-fuel", "1000"},
         "--total-fuel bounds all tries together: give --tries N, or --tries unlimited."},
        {{"--tries", "0"}, "--tries: '0' is neither a whole number from 1 to"},
        {{"--tries", "many"}, "--tries: 'many' is neither a whole number from 1 to"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args{"solve", instance};
        args.insert(args.end(), c.options.begin(), c.options.end());
        VelkRun run = run_velk(args);
        EXPECT_EQ(run.exit_status, 1) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace velk::testing
