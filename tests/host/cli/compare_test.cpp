// velk compare on hand-made result files whose counts, ratios and sign test
// are worked out by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "host/campaigns/statistics.h"
#include "host/run_velk.h"

namespace velk::testing {
namespace {

using nlohmann::json;

std::string line(const std::string &instance, const char *status, int64_t fuel,
                 char reports = '1') {
    json value;
    value["instance"] = instance;
    value["seed"] = std::string(64, '0');
    value["status"] = status;
    value["fuel_used"] = fuel;
    value["num_reports"] = 2;
    value["reports_sha256"] = std::string(64, reports);
    value["wall_seconds"] = 0.5;
    return value.dump() + "\n";
}

// p1..p10: both solved, A with 1000 fuel each, B with the ratios 0.5, 0.6,
// 0.7, 0.8, 0.9, 0.95, 0.96, 0.97, 0.98 and 1.1; p1's reports differ.
// The status of p11 and p12 differs, their reports do not.
// p11 solved by A only, p12 by B only, p13 by neither; p14 only in A, p15
// only in B.
//   median of the ten sorted ratios: (0.9 + 0.95) / 2 = 0.925
//   quartiles by nearest rank: rank ceil(2.5) = 3 -> 0.7, rank ceil(7.5) = 8 -> 0.97
//   sign test: B less on 9, more on 1; P(X <= 1) for Binomial(10, 1/2) is
//   (1 + 10) / 1024, two-sided p = 22 / 1024 = 0.021484375
TEST(VelkCompare, CountsRatiosAndTheSignTestOfHandMadeFiles) {
    ScratchDirectory scratch;
    const int b_fuel[] = {500, 600, 700, 800, 900, 950, 960, 970, 980, 1100};
    std::string a, b;
    for (int i = 0; i < 10; ++i) {
        std::string name = "p" + std::to_string(i + 1);
        a += line(name, "satisfied", 1000);
        b += line(name, "satisfied", b_fuel[i], i == 0 ? '2' : '1');
    }
    a += line("p11", "satisfied", 1000) + line("p12", "unknown", 5000) +
         line("p13", "unknown", 5000) + line("p14", "satisfied", 10);
    b += line("p11", "unknown", 5000) + line("p12", "satisfied", 1000) +
         line("p13", "unknown", 5000) + line("p15", "satisfied", 10);
    // A repeated line counts once, and a cut last line is left out.
    a += line("p1", "satisfied", 1000) + R"({"instance":"p16","se)";

    VelkRun run = run_velk({"compare", scratch.write("a.jsonl", a), scratch.write("b.jsonl", b)});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    for (const char *expected : {
             "(14 pairs)\n",
             "paired            13 (in A only 1, in B only 1)\n",
             "solved by both    10\n",
             "solved by A only  1\n",
             "solved by B only  1\n",
             "solved by neither 1\n",
             "fuel ratio B/A    median 0.925, quartiles 0.7 and 0.97 (nearest rank), on 10 pairs "
             "both solved\n",
             "sign test, fuel   B less on 9, more on 1, as much on 0: two-sided p = 0.02148\n",
             "status differs    solved by one only 2; both unsolved, different endings 0\n",
             "reports differ    on 1 pairs\n",
             "  p1 seed 0000000000000000000000000000000000000000000000000000000000000000: A "
             "satisfied, 2 reports 111111111111; B satisfied, 2 reports 222222222222\n",
         })
        EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
    EXPECT_NE(run.err.find("the last line of " + scratch.file("a.jsonl") + " was cut short"),
              std::string::npos)
        << run.err;
}

// The table names its files in full, however long their paths.
TEST(VelkCompare, NamesFilesWithLongPathsInFull) {
    ScratchDirectory scratch;
    std::filesystem::path folder = scratch.file(std::string(200, 'd'));
    std::filesystem::create_directories(folder);
    std::string a = (folder / "a.jsonl").string(), b = (folder / "b.jsonl").string();
    std::ofstream(a) << line("p1", "satisfied", 1000);
    std::ofstream(b) << line("p1", "satisfied", 900);
    VelkRun run = run_velk({"compare", a, b});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_NE(run.out.find("A                 " + a + " (1 pairs)\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("B                 " + b + " (1 pairs)\n"), std::string::npos)
        << run.out;
}

// A line with times: seed number `seed` of `instance`; no cpu_seconds when
// `cpu` is negative (a line of an older velk).
std::string timed_line(const char *instance, int seed, const char *status, int64_t fuel,
                       double wall, double cpu) {
    json value;
    value["instance"] = instance;
    value["seed"] = std::string(62, '0') + (seed < 10 ? "0" : "") + std::to_string(seed);
    value["status"] = status;
    value["fuel_used"] = fuel;
    value["wall_seconds"] = wall;
    if (cpu >= 0) value["cpu_seconds"] = cpu;
    value["timeout"] = 10;
    return value.dump() + "\n";
}

// A against B, B an unmetered build without CPU times in its lines:
//   x, seeds 1-4: both solved; A 1 s, B 0.5, 0.25, 2 and 0.5 s
//   x, seeds 5-9: A alone solved (1 s); B unknown after 10 s
//   y, seeds 10-29: B alone solved (2 s); A fuel_exhausted after 3 s
//   y, seed 30: neither, A unknown, B fuel_exhausted; seed 31: A timeout, B
//   a wrong answer (counted apart, and unsolved)
// McNemar: A only 5, B only 20: 2 * sum_{i<=5} C(25, i) / 2^25 = 0.004077
// (exact, from the binomial coefficients). Wall ratios 0.25 0.5 0.5 2:
// median 0.5, quartiles 0.25 and 0.5; B less on 3, more on 1: p = 2 * 5/16.
// PAR-2 against the lines' timeout of 10 s (an unsolved pair counts 20 s):
//   A (4 + 5 + 22 * 20) / 31 = 14.484 s, B (3.25 + 5 * 20 + 20 * 2 + 2 * 20) / 31 = 5.911 s
//   per instance: x A 9/9 = 1, B 103.25/9 = 11.472; y A 440/22 = 20, B 80/22 = 3.636
TEST(VelkCompare, TimesPenalisedAveragesTestsAndInstancesOfHandMadeFiles) {
    ScratchDirectory scratch;
    std::string a, b;
    const double b_wall[] = {0.5, 0.25, 2.0, 0.5};
    for (int seed = 1; seed <= 4; ++seed) {
        a += timed_line("x", seed, "satisfied", 1000, 1, 0.9);
        b += timed_line("x", seed, "satisfied", 0, b_wall[seed - 1], -1);
    }
    for (int seed = 5; seed <= 9; ++seed) {
        a += timed_line("x", seed, "satisfied", 1000, 1, 0.9);
        b += timed_line("x", seed, "unknown", 0, 10, -1);
    }
    for (int seed = 10; seed <= 29; ++seed) {
        a += timed_line("y", seed, "fuel_exhausted", 5000, 3, 2.9);
        b += timed_line("y", seed, "satisfied", 0, 2, -1);
    }
    a += timed_line("y", 30, "unknown", 1000, 4, 3.9) + timed_line("y", 31, "timeout", 900, 10, 9);
    b += timed_line("y", 30, "fuel_exhausted", 0, 4, -1) + timed_line("y", 31, "wrong", 0, 10, -1);

    VelkRun run = run_velk(
        {"compare", scratch.write("a.jsonl", a), scratch.write("b.jsonl", b), "--by", "instance"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    for (
        const char *expected : {
            // The lines' time limit is part of each side's configuration.
            "                  module unknown, budget unknown, no hyperparameters, timeout 10 "
            "s\n",
            "McNemar's test    solved by A only 5, by B only 20: exact two-sided p = 0.004077\n",
            "fuel ratio B/A    none: B's fuel used is 0 on the pairs both solved (an unmetered "
            "module charges no fuel), where a ratio means nothing\n",
            "wall ratio B/A    median 0.5, quartiles 0.25 and 0.5 (nearest rank), on 4 pairs "
            "both solved\n",
            "sign test, wall   B less on 3, more on 1, as much on 0: two-sided p = 0.625\n",
            "cpu ratio B/A     none: the lines of the 4 pairs both solved lack cpu_seconds",
            "PAR-2, wall       A 14.484 s, B 5.911 s (an unsolved pair counts 2 x 10 s = 20 s)\n",
            "PAR-2, cpu        none: some lines lack cpu_seconds",
            "status differs    solved by one only 25; both unsolved, different endings 2\n"
            "                  A timeout, B wrong: 1\n"
            "                  A unknown, B fuel_exhausted: 1\n",
            "wrong answers     A 0, B 1\n",
            "instance  pairs A solved B solved     A PAR-2     B PAR-2  wall B/A   cpu B/A  fuel "
            "B/A\n"
            "x             9        9        4     1.000 s    11.472 s       0.5         -         "
            "-\n"
            "y            22        0       20    20.000 s     3.636 s         -         -         "
            "-\n",
        })
        EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
    // The sign test of fuel is left out with its ratio: it would count the
    // unmetered side as cheaper on every pair.
    EXPECT_EQ(run.out.find("sign test, fuel"), std::string::npos) << run.out;

    // --penalty charges an unsolved pair its figure instead.
    VelkRun penalised =
        run_velk({"compare", scratch.file("a.jsonl"), scratch.file("b.jsonl"), "--penalty", "100"});
    ASSERT_EQ(penalised.exit_status, 0) << penalised.err;
    // A (9 + 22 * 100) / 31 = 71.258, B (3.25 + 5 * 100 + 40 + 2 * 100) / 31 = 23.976
    EXPECT_NE(penalised.out.find("penalised, wall   A 71.258 s, B 23.976 s (an unsolved pair "
                                 "counts 100 s)\n"),
              std::string::npos)
        << penalised.out;

    struct Refusal {
        std::vector<std::string> options;
        const char *message;
    } refusals[] = {
        {{"--penalty", "0"}, "'0' is not a number of seconds above 0 and at most 3600000000"},
        {{"--penalty", "4e9"}, "'4e9' is not a number of seconds above 0 and at most 3600000000"},
        {{"--timeout", "-1"}, "'-1' is not a number of seconds above 0 and at most 3600000000"},
        {{"--timeout", "5", "--penalty", "9"},
         "give --timeout (an unsolved pair counts twice "
         "it) or --penalty (what an unsolved pair counts), "
         "not both."},
        {{"--by", "seed"}, "--by: 'seed' is no view of compare; the one there is: instance."},
    };
    for (const Refusal &refusal : refusals) {
        std::vector<std::string> args{"compare", scratch.file("a.jsonl"), scratch.file("b.jsonl")};
        args.insert(args.end(), refusal.options.begin(), refusal.options.end());
        VelkRun refused = run_velk(args);
        EXPECT_EQ(refused.exit_status, 1) << refusal.message;
        EXPECT_NE(refused.err.find(refusal.message), std::string::npos) << refused.err;
    }
}

TEST(VelkCompare, SignTestPValuesMatchTheBinomialTails) {
    struct Case {
        uint64_t less, more;
        double p;
    } cases[] = {
        {0, 0, 1.0},
        {5, 5, 1.0},
        {9, 1, 22.0 / 1024},
        {1, 9, 22.0 / 1024},
        {6, 0, 2.0 / 64},
        // 2 * (1 + 20 + 190) / 2^20
        {2, 18, 422.0 / 1048576},
        // Computed apart, with exact integers (Python's math.comb): 2 *
        // sum_{i<=k} C(n, i) / 2^n.
        {5, 20, 0.004077315330505371},
        {80, 50, 0.010694055123829413},
        {260, 200, 0.005883922473103979},
        {1000, 1100, 0.030720707864242296},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(host::two_sided_binomial_p(c.less, c.more), c.p, 1e-12 * c.p)
            << c.less << " less, " << c.more << " more";
    // Large counts stay finite and tiny rather than overflowing.
    double p = host::two_sided_binomial_p(10, 500);
    EXPECT_GT(p, 0);
    EXPECT_LT(p, 1e-100);
}

}  // namespace
}  // namespace velk::testing
