// velk batch and velk summarize end to end.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <set>

#include "host/run_velk.h"

namespace velk::testing {
namespace {

using nlohmann::json;

// At 4.267 clauses per variable, 20 variables give about 85 clauses, a formula small enough to
// solve within a few tens of thousands of fuel.
constexpr char kTrack[] = "num_variables=20,clause_ratio_permille=4267";

// Keys the parsed lines of standard output by seed number alone, so it suits runs over one track
// or one file; with several instances the same seed would come up once for each. A line that is
// not JSON makes json::parse throw, which fails the calling test.
std::map<uint64_t, json> results_by_seed(const VelkRun &run) {
    std::map<uint64_t, json> results;
    for (const std::string &line : lines(run.out)) {
        json result = json::parse(line);
        uint64_t number = result["seed_number"];
        // EXPECT and not ASSERT, since ASSERT returns without a value and this function has one to
        // return. After a repeat the later line replaces the earlier one.
        EXPECT_EQ(results.count(number), 0u) << "seed " << number << " reported twice";
        results[number] = result;
    }
    return results;
}

// With 56000 fuel, seed 6 is solved while seeds 1 and 7 run out of fuel:
// their exhaustion ends their own solves only.
TEST(VelkBatch, SeedsThatExhaustTheirFuelDoNotStopTheOthers) {
    VelkRun run =
        run_velk({"batch", "--track", kTrack, "--seeds", "5..7", "--fuel", "56000", "--jobs", "2"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    std::map<uint64_t, json> results = results_by_seed(run);
    // The size is asserted before the lookups below because operator[] on a map inserts a null
    // entry for a seed that is missing, which would blur the failure.
    ASSERT_EQ(results.size(), 3u) << run.out;
    EXPECT_EQ(results[6]["status"], "satisfied");
    EXPECT_EQ(results[6]["num_reports"], 2);
    EXPECT_EQ(results[7]["status"], "fuel_exhausted");
    EXPECT_TRUE(results[7]["signature"].is_number_unsigned());
    // A seed is 32 bytes written as 64 hex digits with the number's lowest byte first: 7 becomes
    // 07 and 62 zeros.
    EXPECT_EQ(results[7]["seed"], "07" + std::string(62, '0'));
    for (const auto &[number, result] : results) {
        // contains() is asked here because result is const, and nlohmann's const operator[]
        // requires the key to exist.
        for (const char *field :
             {"seed", "status", "fuel_used", "wall_seconds", "total_memory_usage",
              "curr_memory_usage", "max_memory_usage", "num_reports"})
            EXPECT_TRUE(result.contains(field)) << "seed " << number << " lacks " << field;
    }
    // Running out of fuel counts as finished, so the summary says 3 of 3. It goes to standard
    // error, which leaves standard output to the result lines.
    EXPECT_NE(run.err.find("pairs           3 of 3 finished"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("satisfied       "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("fuel used       median "), std::string::npos) << run.err;
    // Not a terminal: no progress line.
    EXPECT_EQ(run.err.find('\r'), std::string::npos);
}

// The kernel's accounting of each solve's process reaches its line: the
// module's own peak (40 MB for this challenge, solved at once) lives in the
// child's resident memory, and one thread spends no more CPU time than
// wall time. The hyperparameter text travels with every line.
TEST(VelkBatch, LinesRecordTheProcessUsageAndTheHyperparameterText) {
    // The escaped quotes, the comma and the spaces would not survive parsing and writing the JSON
    // again unchanged, so the comparison below shows that the text is carried byte for byte.
    const std::string text = R"({"restarts": 3, "note": "a, \"quoted\" text"})";
    VelkRun run = run_velk({"batch", "--track", "num_variables=200000,clause_ratio_permille=2000",
                            "--seeds", "0..1", "--hyperparameters", text});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    std::map<uint64_t, json> results = results_by_seed(run);
    ASSERT_EQ(results.size(), 2u) << run.out;
    for (const auto &[number, result] : results) {
        ASSERT_EQ(result["status"], "satisfied") << result.dump();
        double wall = result["wall_seconds"], cpu = result["cpu_seconds"];
        EXPECT_GT(cpu, 0) << result.dump();
        // The 5% and 10 ms of slack allow for two clocks read at slightly different moments: a
        // wall time of 0.2 s admits up to 0.22 s of CPU time.
        EXPECT_LE(cpu, wall * 1.05 + 0.01) << result.dump();
        uint64_t module_peak = result["max_memory_usage"], rss = result["peak_rss_bytes"];
        EXPECT_GE(rss, module_peak) << result.dump();
        // Equal only if the field is a JSON string holding the text; the same settings nested as
        // an object would compare unequal.
        EXPECT_EQ(result["hyperparameters"], text);
        // sha256 of the text's bytes, as sha256sum prints it.
        EXPECT_EQ(result["hyperparameters_sha256"],
                  "5fc1d6644b681d7f52146d66f09da4f42d3b4d67d844ec63e89e0ab11b0c7d9d");
    }
    EXPECT_NE(run.err.find("cpu per pair    median "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("peak rss        median "), std::string::npos) << run.err;
}

// A module's wall time spans what a solver that reads the file spans: the
// file's reading (read_seconds, once for all a pair's tries) and the solve;
// the call alone stays apart.
TEST(VelkBatch, AModulesTimesIncludeTheReadingOfTheFile) {
    ScratchDirectory scratch;
    // 100000 variables at 4 clauses each make a file of about 400000 clauses, large enough for its
    // reading to take a measurable time.
    std::string instance = scratch.file("big.cnf");
    VelkRun generated =
        run_velk({"generate", "--track", "num_variables=100000,clause_ratio_permille=4000",
                  "--format", "dimacs", "--output", instance});
    ASSERT_EQ(generated.exit_status, 0) << generated.err;
    VelkRun run = run_velk({"batch", instance, "--seeds", "0..1", "--tries", "2"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    for (const auto &[number, line] : results_by_seed(run)) {
        ASSERT_TRUE(line["read_seconds"].is_number()) << line.dump();
        double read = line["read_seconds"], call = line["call_seconds"];
        EXPECT_GT(read, 0) << line.dump();
        // A lower bound and not an equality, as the wall time may also hold work outside the
        // reading and the call.
        EXPECT_GE(line["wall_seconds"].get<double>(), read + call) << line.dump();
    }
    // A single solve reports the same three times, and they must keep the same relation as in a
    // batch line.
    VelkRun solve = run_velk({"solve", instance, "--json"});
    json outcome = json::parse(solve.out);
    EXPECT_GE(outcome["wall_seconds"].get<double>(),
              outcome["read_seconds"].get<double>() + outcome["call_seconds"].get<double>())
        << solve.out;
}

TEST(VelkBatch, ShardsPartitionTheSeedsExactlyAndSummarizeMergesThem) {
    ScratchDirectory scratch;
    std::set<uint64_t> seen;
    std::string merged;
    for (int k = 1; k <= 3; ++k) {
        // Fuel of 100 is too little for any of these seeds, which the fuel_exhausted count of 11
        // in the summary below relies on.
        VelkRun run = run_velk({"batch", "--track", kTrack, "--seeds", "10..20", "--fuel", "100",
                                "--shard", std::to_string(k) + "/3"});
        ASSERT_EQ(run.exit_status, 0) << run.err;
        for (const auto &[number, result] : results_by_seed(run)) {
            EXPECT_TRUE(seen.insert(number).second) << "seed " << number << " in two shards";
            // Seeds are dealt out in turn: shard 1 gets 10, 13, 16 and 19, shard 2 gets 11, 14, 17
            // and 20, shard 3 gets 12, 15 and 18, which is 4 + 4 + 3 = 11.
            EXPECT_EQ((number - 10) % 3, static_cast<uint64_t>(k - 1));
        }
        merged += run.out;
    }
    std::set<uint64_t> all;
    for (uint64_t i = 10; i <= 20; ++i) all.insert(i);
    EXPECT_EQ(seen, all);

    VelkRun summary = run_velk({"summarize", scratch.write("merged.jsonl", merged)});
    ASSERT_EQ(summary.exit_status, 0) << summary.err;
    EXPECT_NE(summary.out.find("pairs           11\n"), std::string::npos) << summary.out;
    EXPECT_NE(summary.out.find("fuel_exhausted  11\n"), std::string::npos) << summary.out;
    // Without a file argument summarize reads standard input, and must print the same summary.
    VelkRun piped = run_velk({"summarize"}, {.standard_input = merged});
    EXPECT_EQ(piped.out, summary.out);

    VelkRun broken =
        run_velk({"summarize", scratch.write("broken.jsonl", merged + "{\"status\": 3}\n")});
    EXPECT_EQ(broken.exit_status, 1);
    EXPECT_NE(broken.err.find("broken.jsonl line 12: a result line needs the field \"seed\""),
              std::string::npos)
        << broken.err;
}

TEST(VelkBatch, SeedPrefixFillsTheFrontOfEverySeed) {
    // A number above 255 takes two bytes, so their order shows. The 4 digits of the prefix, 4 of
    // the number and 56 zeros make up the 64 of a seed.
    VelkRun run = run_velk(
        {"batch", "--track", kTrack, "--seeds", "258", "--fuel", "100", "--seed-prefix", "abcd"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    std::map<uint64_t, json> results = results_by_seed(run);
    ASSERT_EQ(results.size(), 1u);
    // 258 = 0x0102, little-endian after the prefix bytes.
    EXPECT_EQ(results[258]["seed"], "abcd0201" + std::string(56, '0'));
}

TEST(VelkBatch, CrashingModuleIsReportedForEverySeed) {
    // The crash is a result of the solve and not a failure of the batch: the command still exits
    // with 0 and goes on to the next seed.
    VelkRun run =
        run_velk({"batch", "--track", kTrack, "--seeds", "0..3", "--module", VELK_CRASHING_MODULE});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    std::map<uint64_t, json> results = results_by_seed(run);
    ASSERT_EQ(results.size(), 4u);
    for (const auto &[number, result] : results) {
        EXPECT_EQ(result["status"], "signal");
        EXPECT_EQ(result["signal"], "SIGSEGV");
    }
    EXPECT_NE(run.err.find("signal          4\n"), std::string::npos) << run.err;
}

TEST(VelkBatch, InterruptEndsTheSolvesAndStillPrintsTheSummary) {
    // Each seed searches for seconds; the interrupt comes before any ends.
    VelkRun run =
        run_velk({"batch", "--track", "num_variables=2000,clause_ratio_permille=4800", "--seeds",
                  "0..7", "--fuel", "1000000000000", "--jobs", "2"},
                 {.interrupt_after = std::chrono::milliseconds(300), .after_first_child = true});
    // 130 is 128 plus 2, the number of SIGINT. How many solves finished depends on timing, so the
    // checks below fix only the total of 8 and that fewer lines came out.
    EXPECT_EQ(run.exit_status, 130) << run.err;
    EXPECT_NE(run.err.find("of 8 finished (interrupted)"), std::string::npos) << run.err;
    EXPECT_LT(lines(run.out).size(), 8u);
}

}  // namespace
}  // namespace velk::testing
