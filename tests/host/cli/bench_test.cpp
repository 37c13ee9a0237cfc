// velk bench end to end: challenge files, the comparison with another module
// and the agreement check.
#include <gtest/gtest.h>

#include "host/run_velk.h"

namespace velk::testing {
namespace {

// Ten variables and 200 clauses: unsatisfiable, so every solve spends its
// whole budget of 3142212 flips, in a fraction of a second.
std::string unsatisfiable_challenge(const ScratchDirectory &scratch) {
    VelkRun generated =
        run_velk({"generate", "--track", "num_variables=10,clause_ratio_permille=20000", "--format",
                  "dimacs", "--output", scratch.file("dense.cnf")});
    EXPECT_EQ(generated.exit_status, 0) << generated.err;
    return scratch.file("dense.cnf");
}

TEST(VelkBench, AModuleAgainstItselfAgreesAndShowsEachFigure) {
    ScratchDirectory scratch;
    std::string challenge = unsatisfiable_challenge(scratch);
    VelkRun run =
        run_velk({"bench", challenge, "--rounds", "1", "--against", VELK_BENCH_METERED_MODULE});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_NE(run.out.find("1 challenge file, 1 runs of each module"), std::string::npos);
    // The challenge's row of each table: the boundary's fuel and call
    // times, the memory figures, and sat_maximize's own.
    std::vector<std::string> rows;
    for (const std::string &row : lines(run.out))
        if (row.rfind(challenge, 0) == 0) rows.push_back(row);
    ASSERT_EQ(rows.size(), 3u) << run.out;
    // Every figure measured: the fuel, fuel/s and call time of each and
    // their ratios; the memory figures; max_flips, two rates and their
    // ratio, two set-up times and their ratio, and the fuel per flip of each.
    for (const std::string &row : rows) EXPECT_EQ(row.find(" - "), std::string::npos) << row;
    EXPECT_NE(rows[2].find("3142212"), std::string::npos) << rows[2];
    EXPECT_NE(run.out.find("reports and memory figures agree in every round"), std::string::npos)
        << run.out;
}

// A module velk does not know gets what the boundary gives: its fuel,
// fuel per second and call time, with the ratios against the other module,
// and its memory figures; sat_maximize's own figures stay labelled as its.
TEST(VelkBench, AModuleVelkDoesNotKnowGetsTheBoundarysFigures) {
    ScratchDirectory scratch;
    std::string challenge = unsatisfiable_challenge(scratch);
    std::string hand_metered = std::string(VELK_HOSTILE_MODULES) + "/ignores_budget.so";
    VelkRun against = run_velk({"bench", challenge, "--rounds", "1", "--module", hand_metered,
                                "--against", VELK_BENCH_METERED_MODULE});
    // The two modules report different assignments.
    EXPECT_EQ(against.exit_status, 8) << against.err;
    std::vector<std::string> rows;
    for (const std::string &row : lines(against.out))
        if (row.rfind(challenge, 0) == 0) rows.push_back(row);
    ASSERT_EQ(rows.size(), 3u) << against.out;
    // The module charges 1000 fuel and one per variable.
    EXPECT_NE(rows[0].find(" 1010 "), std::string::npos) << rows[0];
    EXPECT_EQ(rows[0].find(" - "), std::string::npos) << rows[0];
    EXPECT_NE(against.out.find("solver    A unknown to velk, B sat_maximize: max_flips and the "
                               "set-up clock are the solver's own"),
              std::string::npos)
        << against.out;

    std::string leaking = std::string(VELK_HOSTILE_MODULES) + "/leak.so";
    VelkRun neither = run_velk(
        {"bench", challenge, "--rounds", "1", "--module", hand_metered, "--against", leaking});
    // Both report every variable false, and neither counts memory.
    EXPECT_EQ(neither.exit_status, 0) << neither.err;
    EXPECT_NE(neither.out.find("solver    A unknown to velk, B unknown to velk: neither has"),
              std::string::npos)
        << neither.out;
    EXPECT_EQ(neither.out.find("flips/s ="), std::string::npos) << neither.out;
}

TEST(VelkBench, ModulesThatDisagreeAreNamedAndFailTheCommand) {
    ScratchDirectory scratch;
    std::string challenge = unsatisfiable_challenge(scratch);
    VelkRun run =
        run_velk({"bench", challenge, "--rounds", "1", "--against", VELK_CRASHING_MODULE});
    EXPECT_EQ(run.exit_status, 8) << run.err;
    EXPECT_NE(run.out.find("DISAGREE " + challenge + ", round 1: the reports differ"),
              std::string::npos)
        << run.out;
}

TEST(VelkBench, TakesEitherATrackOrFiles) {
    ScratchDirectory scratch;
    std::string challenge = unsatisfiable_challenge(scratch);
    VelkRun both =
        run_velk({"bench", challenge, "--track", "num_variables=10,clause_ratio_permille=20000"});
    EXPECT_EQ(both.exit_status, 1);
    EXPECT_EQ(both.err, "velk: velk bench needs either --track or challenge files, not both.\n");
    VelkRun neither = run_velk({"bench"});
    EXPECT_EQ(neither.exit_status, 1);
}

// SIGINT or SIGTERM ends the bench with the interrupted status and the
// table of the rounds measured so far, as a batch ends.
TEST(VelkBench, AnInterruptPrintsTheRoundsMeasuredSoFar) {
    ScratchDirectory scratch;
    std::string challenge = unsatisfiable_challenge(scratch);
    for (int signal_number : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal_number);
        RunOptions options;
        options.interrupt_after = std::chrono::milliseconds(1500);
        options.after_first_child = true;
        options.interrupt_signal = signal_number;
        VelkRun run = run_velk({"bench", challenge, "--rounds", "1000"}, options);
        EXPECT_EQ(run.exit_status, 128 + signal_number) << run.err;
        EXPECT_NE(run.out.find("runs counted"), std::string::npos) << run.out;
        EXPECT_NE(run.err.find("velk bench: interrupted; the table holds the "), std::string::npos)
            << run.err;
    }
}

}  // namespace
}  // namespace velk::testing
