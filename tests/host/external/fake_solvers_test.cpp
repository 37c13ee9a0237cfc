// Tiny fake solvers (fake_solvers/) run as external programs, one for each
// way a solver can answer or misbehave, with the status each must get:
// every model checked, a wrong one caught, a hang ended by its time limit,
// a process left behind killed, an endless output cut at its bound.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host/external/external_solve.h"
#include "host/external/external_solver.h"
#include "host/external/solver_command.h"
#include "host/formats/input_error.h"
#include "host/run_velk.h"

namespace velk::host {
namespace {

// The instance (1 -2) (2 3) that the fakes answer about.
ChallengeValue fixture() {
    ChallengeValue challenge;
    challenge.num_variables = 3;
    challenge.clauses = {{1, -2}, {2, 3}};
    return challenge;
}

// Runs one request in the solve pool, as a campaign runs each pair.
ExternalOutcome run_request(const ExternalRunRequest &request) {
    ExternalOutcome outcome;
    bool started = false;
    PoolJobs jobs;
    jobs.start_next = [&]() -> std::optional<PoolJob> {
        if (started) return std::nullopt;
        started = true;
        auto solve = std::make_unique<ExternalSolve>(request, 3);
        const ExternalSolve *watched = solve.get();
        return PoolJob{std::move(solve), [&outcome, watched] {
                           outcome = watched->outcome(fixture(), "fixture.cnf");
                       }};
    };
    run_pool(PoolSettings{}, jobs);
    return outcome;
}

ExternalOutcome run_fake(const std::string &fake, const std::string &instance, double timeout,
                         uint64_t output_limit = kExternalOutputLimit) {
    ExternalRunRequest request;
    request.program = std::string(VELK_FAKE_SOLVERS) + "/" + fake;
    request.arguments = {fake, instance};
    request.timeout_seconds = timeout;
    request.output_limit = output_limit;
    return run_request(request);
}

// Whether process `pid` has ended (gone, or a zombie awaiting its reaper).
bool ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    size_t close = line.rfind(')');
    return close != std::string::npos && line.compare(close + 2, 1, "Z") == 0;
}

TEST(FakeSolvers, EachGetsItsStatus) {
    testing::ScratchDirectory folder;
    std::string instance = folder.write("fixture.cnf", "p cnf 3 2\n1 -2 0\n2 3 0\n");
    struct Case {
        std::string fake;
        SolveStatus status;
        std::string model;
        std::string error;
    };
    const Case cases[] = {
        {"right_model.sh", SolveStatus::Satisfied, "satisfies", ""},
        {"wrong_model.sh", SolveStatus::Wrong, "fails",
         "clause 2 of 2 in fixture.cnf (counting from 1; literals 2 3) is not satisfied by its "
         "model."},
        {"unsatisfiable.sh", SolveStatus::Unsatisfiable, "", ""},
        {"unknown.sh", SolveStatus::Unknown, "", ""},
        {"silent.sh", SolveStatus::Unknown, "", ""},
        {"garbage.sh", SolveStatus::Unknown, "", ""},
        {"crash.sh", SolveStatus::Signal, "", ""},
        {"hang.sh", SolveStatus::Timeout, "", ""},
        {"fork_outlives.sh", SolveStatus::Unknown, "", ""},
        {"endless_values.sh", SolveStatus::Error, "",
         "its standard output reached 1048576 bytes, the bound of a run; velk cut it there and "
         "ended the run"},
    };
    for (const Case &c : cases) {
        ExternalOutcome run = run_fake(c.fake, instance, 2, 1 << 20);
        EXPECT_EQ(status_name(run.status), status_name(c.status)) << c.fake;
        EXPECT_EQ(run.model.value_or(""), c.model) << c.fake;
        EXPECT_EQ(run.error.value_or(""), c.error) << c.fake;
    }
}

TEST(FakeSolvers, NothingARunStartedOutlivesIt) {
    testing::ScratchDirectory folder;
    std::string instance = folder.write("fixture.cnf", "p cnf 3 2\n1 -2 0\n2 3 0\n");
    ExternalOutcome run = run_fake("fork_outlives.sh", instance, 10);
    EXPECT_TRUE(run.descendants_killed);
    pid_t left = std::stoi(testing::read_text_file(instance + ".pid"));
    for (int tries = 0; tries < 200 && !ended(left); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(ended(left)) << "process " << left << " outlived its run";
}

// The output bound grows with the instance: a model of 8 million
// variables (70.9 MB as one solver printed it) is no cut output.
TEST(FakeSolvers, TheOutputBoundScalesWithTheInstance) {
    EXPECT_EQ(external_output_limit(3), kExternalOutputLimit + 72);
    EXPECT_GT(external_output_limit(8'000'000), uint64_t{71'000'000} + kExternalOutputLimit);
    EXPECT_EQ(external_output_limit(UINT64_MAX / 2), UINT64_MAX);
}

TEST(FakeSolvers, ACrashIsItsSignalAndTheTimesAreTheKernels) {
    testing::ScratchDirectory folder;
    std::string instance = folder.write("fixture.cnf", "p cnf 3 2\n1 -2 0\n2 3 0\n");
    ExternalOutcome crash = run_fake("crash.sh", instance, 10);
    EXPECT_EQ(crash.signal_number, SIGSEGV);
    ExternalOutcome right = run_fake("right_model.sh", instance, 10);
    EXPECT_GT(right.wall_seconds, 0);
    EXPECT_GE(right.cpu_seconds, 0);
    // A shell holds some hundreds of kibibytes at least.
    EXPECT_GT(right.peak_memory_bytes, 100u << 10);
}

TEST(FakeSolvers, PastTheMemoryLimitIsItsStatus) {
    testing::ScratchDirectory folder;
    std::string instance = folder.write("fixture.cnf", "p cnf 3 2\n1 -2 0\n2 3 0\n");
    for (std::string way : {"malloc", "mmap", "fork"}) {
        ExternalRunRequest request;
        request.program = std::string(VELK_FAKE_SOLVERS) + "/allocates.py";
        request.arguments = {"allocates.py", way, instance};
        request.timeout_seconds = 30;
        // Past it at a sample, or (refused memory, the program ends) by
        // its peak once reaped.
        request.memory_limit = 16 << 20;
        ExternalOutcome run = run_request(request);
        EXPECT_EQ(status_name(run.status), "memory_limit") << way;
    }
}

TEST(FakeSolvers, AProgramThatCannotBeExecutedIsSaidSo) {
    testing::ScratchDirectory folder;
    std::string program = folder.write("not-a-program", "just text\n");
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    ExternalRunRequest request;
    request.program = program;
    request.arguments = {program, "x.cnf"};
    ExternalOutcome run = run_request(request);
    EXPECT_EQ(status_name(run.status), "error");
    EXPECT_EQ(run.error.value_or(""),
              "velk could not execute the solver program " + program + ": Exec format error");
}

}  // namespace
}  // namespace velk::host

namespace velk::host {
namespace {

// Each profile velk carries, run on a fake that prints as that solver
// does: the command line its profile gives (the seed where the solver
// takes it, the file on standard input for walksat), the status in the
// solver's own words, the model (bare literals for minisat) and the flips
// read back. The fake answers only when handed the seed the profile maps
// seed number 4 to, and its flips tell that seed.
TEST(SolverProfilesTest, EachProfileRunsAndReadsItsSolver) {
    std::string fake = std::string(VELK_FAKE_SOLVERS) + "/imitates.sh";
    std::string instance = std::string(VELK_FAKE_SOLVERS) + "/../fixture.cnf";
    struct Case {
        const char *profile;
        std::optional<uint64_t> max_flips;
        uint64_t solver_seed;  // of seed number 4
        bool reads_flips;
    } cases[] = {
        {"yalsat", 1000, 4, true},           {"yalsat", std::nullopt, 4, true},
        {"probsat", 1000, 5, true},          {"walksat", 1000, 5, true},
        {"minisat", std::nullopt, 5, false}, {"cadical", std::nullopt, 4, false},
        {"picosat", std::nullopt, 4, false}, {"cryptominisat", std::nullopt, 4, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.profile);
        ExternalSolverOptions options;
        options.profile = c.profile;
        options.binary = fake;
        options.max_flips = c.max_flips;
        ExternalSolver solver = prepare_external_solver(options);
        EXPECT_EQ(solver.solver_seed(4), c.solver_seed);
        EXPECT_EQ(solver.search_program, fake);
        for (uint64_t answered : {c.solver_seed, c.solver_seed + 1}) {
            ExternalRunRequest request = solver.run_request(instance, 4);
            request.environment.push_back(std::string("FAKE_STYLE=") + c.profile);
            request.environment.push_back("FAKE_SEED=" + std::to_string(answered));
            request.timeout_seconds = 30;
            ExternalOutcome outcome = run_request(request);
            bool answers = answered == c.solver_seed;
            EXPECT_EQ(outcome.status, answers ? SolveStatus::Satisfied : SolveStatus::Unknown)
                << outcome.error.value_or("");
            EXPECT_EQ(outcome.model,
                      answers ? std::optional<std::string>("satisfies") : std::nullopt);
            EXPECT_EQ(outcome.flips, c.reads_flips
                                         ? std::optional<uint64_t>(c.solver_seed * 1000 + 7)
                                         : std::nullopt);
        }
    }
}

TEST(SolverProfilesTest, RefusesWhatCannotRunAndSeedsThatWouldRepeatARun) {
    std::string fake = std::string(VELK_FAKE_SOLVERS) + "/imitates.sh";
    ExternalSolverOptions probsat;
    probsat.profile = "probsat";
    probsat.binary = fake;
    // The C library's generator takes an unsigned int: 2^32 + i is seed i.
    EXPECT_THROW(prepare_external_solver(probsat).solver_seed(2147483647), InputError);
    struct Case {
        ExternalSolverOptions options;
        const char *message;
    } cases[] = {
        {{"nosuch", fake, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
         "--solver: velk has no profile of 'nosuch'"},
        {{"cadical", fake, std::nullopt, std::nullopt, std::nullopt, 100},
         "--max-flips: cadical's profile gives no flip limit"},
        {{std::nullopt, std::nullopt, fake + " {file} {flips}", std::nullopt, std::nullopt,
          std::nullopt},
         "holds {flips}: give the flip limit with --max-flips N."},
        {{std::nullopt, std::nullopt, fake + " {file}", "(no group)+(two)", std::nullopt,
          std::nullopt},
         "must hold exactly one capture group"},
    };
    for (const Case &c : cases) {
        try {
            prepare_external_solver(c.options);
            ADD_FAILURE() << c.message;
        } catch (const std::exception &error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

// A model printed with no status line and exit status 0 is no claim: the
// run is unknown, and the note says what was seen. A user's flips pattern
// reads any solver's flips.
TEST(SolverProfilesTest, AModelWithoutAClaimIsUnknownAndSaidSo) {
    ExternalSolverOptions options;
    options.command = std::string(VELK_FAKE_SOLVERS) + "/imitates.sh {file}";
    options.flips_pattern = "^total flips = ([0-9]+)$";
    ExternalSolver solver = prepare_external_solver(options);
    ExternalRunRequest request = solver.run_request("/dev/null", 0);
    request.program = "/bin/sh";
    request.arguments = {"sh", "-c", "echo 'total flips = 12'; echo 'v 1 -2 3 0'"};
    ExternalOutcome outcome = run_request(request);
    EXPECT_EQ(outcome.status, SolveStatus::Unknown);
    EXPECT_EQ(outcome.flips, 12u);
    ASSERT_TRUE(outcome.note);
    EXPECT_NE(outcome.note->find("it printed a model ('v' lines from line 2) but no status line"),
              std::string::npos)
        << *outcome.note;
}

}  // namespace
}  // namespace velk::host
