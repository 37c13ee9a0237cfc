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
