// velk at its limits: interrupts, memory, write errors on standard output,
// out-of-range timeouts, a small stack and few descriptors. Each ending has
// its own exit status, and no finished result is lost.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>

#include "host/run_velk.h"

namespace velk::testing {
namespace {

using nlohmann::json;

// Seconds of search: long enough to be interrupted.
constexpr char kLongTrack[] = "num_variables=20000,clause_ratio_permille=4800";
// The ratio counts clauses per thousand variables, so 20 variables give about 85 clauses, a solve
// small enough to repeat for many seeds. At --fuel 100 it still runs out of fuel, which the table
// of endings below relies on.
constexpr char kSmallTrack[] = "num_variables=20,clause_ratio_permille=4267";

// Every signal that ends a process ends a solve the one way, its exit
// status 128 + N.
TEST(VelkLimits, InterruptStopsTheSolveAndPrintsWhatIsKnown) {
    // By number, SIGHUP must give 129, SIGINT 130, SIGQUIT 131, SIGPIPE 141 and SIGTERM 143.
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT}) {
        SCOPED_TRACE(signal_number);
        RunOptions options;
        // The signal has to land while the search still runs. A solve that finished first would
        // exit with its own status instead of 128 + N, which is why both runs use kLongTrack.
        options.interrupt_after = std::chrono::milliseconds(200);
        options.after_first_child = true;
        options.interrupt_signal = signal_number;
        VelkRun text = run_velk({"solve", "--track", kLongTrack}, options);
        EXPECT_EQ(text.exit_status, 128 + signal_number) << text.err;
        EXPECT_NE(text.out.find("c status             interrupted\n"), std::string::npos)
            << text.out;
        EXPECT_NE(text.out.find("c fuel budget"), std::string::npos) << text.out;
        // The newline in front ties the match to the start of a line. An interrupted search has
        // settled nothing, so its answer must stay UNKNOWN.
        EXPECT_NE(text.out.find("\ns UNKNOWN\n"), std::string::npos) << text.out;

        VelkRun run = run_velk({"solve", "--track", kLongTrack, "--json"}, options);
        EXPECT_EQ(run.exit_status, 128 + signal_number) << run.err;
        // This parse throws on anything but one complete JSON document, so output cut short by the
        // signal, or text mixed into it, fails the test here.
        json outcome = json::parse(run.out);
        EXPECT_EQ(outcome["status"], "interrupted");
        EXPECT_TRUE(outcome["reports"].is_array());
        EXPECT_TRUE(outcome["fuel_budget"].is_number());
    }
}

TEST(VelkLimits, MemoryLimitEndsTheSolveWithTheRequestItRefused) {
    // Passes the up-front estimate, but not the search's whole tables.
    VelkRun run = run_velk({"solve", "--track", "num_variables=100000,clause_ratio_permille=4000",
                            "--memory-limit", "30M", "--json"});
    // A refusal up front also exits with 7, but it leaves standard output empty. The JSON outcome
    // read next shows that the solve did start and was then stopped by the limit.
    EXPECT_EQ(run.exit_status, 7) << run.err;
    json outcome = json::parse(run.out);
    EXPECT_EQ(outcome["status"], "memory_limit");
    // Sizes are read in binary units: 30M is 30 * 1048576 = 31457280 bytes.
    EXPECT_EQ(outcome["memory_limit"], 30 << 20);
    EXPECT_GT(outcome["refused_bytes"].get<uint64_t>(), 0u);
    EXPECT_TRUE(outcome["fuel_used"].is_number()) << "the figures when the limit was reached";

    VelkRun text = run_velk({"solve", "--track", "num_variables=100000,clause_ratio_permille=4000",
                             "--memory-limit", "30M"});
    EXPECT_EQ(text.exit_status, 7);
    EXPECT_NE(text.out.find("c status             memory_limit\n"), std::string::npos) << text.out;
    // The figure comes from the JSON run above, so two separate solves of one track must be
    // refused at a request of the same size. A change that lets the search's allocations vary from
    // run to run breaks this check.
    EXPECT_NE(text.out.find("c refused request    " + outcome["refused_bytes"].dump() + " bytes"),
              std::string::npos)
        << text.out;
}

// What could never fit is refused before anything is built or solved.
TEST(VelkLimits, ChallengesThatCouldNeverFitAreRefusedUpFront) {
    ScratchDirectory scratch;
    // These 27 bytes claim a billion variables. The file is otherwise well formed, with one clause
    // as announced, so only the size its header asks for can get it refused.
    std::string huge = scratch.write("huge.cnf", "p cnf 1000000000 1\n1 2 3 0\n");
    struct Case {
        const char *name;
        std::vector<std::string> args;
        int exit_status;
        const char *expected;
    };
    // Status 7 goes to a well-formed request that is too large, status 1 to an argument that is
    // itself wrong. The two tracks with the largest values sit at the edge of 64-bit arithmetic:
    // 2147483646 * 4294967295 falls just short of 2^63, and divided by 1000 it still leaves about
    // 9.2 * 10^15 clauses.
    const Case cases[] = {
        {"DIMACS header",
         {"solve", huge, "--memory-limit", "1G"},
         7,
         "solving 1000000000 variables and 1 clauses takes at least"},
        {"generated track",
         {"generate", "--track", "num_variables=2147483646,clause_ratio_permille=4294967295"},
         7,
         "clauses need at least"},
        {"track solved",
         {"solve", "--track", "num_variables=2147483646,clause_ratio_permille=4294967295"},
         7,
         "clauses need at least"},
        {"batch of a track that could never fit each solve",
         {"batch", "--track", "num_variables=1000000000,clause_ratio_permille=1", "--seeds", "0..3",
          "--memory-limit", "1G"},
         7,
         "track num_variables=1000000000,clause_ratio_permille=1: solving 1000000000 variables"},
        {"limit beyond the machine",
         {"solve", huge, "--memory-limit", "1000000T"},
         1,
         "is more than the machine's memory"},
        {"limit that is no size",
         {"solve", huge, "--memory-limit", "lots"},
         1,
         "--memory-limit: the size 'lots' is not a whole number of bytes"},
        {"variable count beyond the largest",
         {"generate", "--track", "num_variables=3000000000,clause_ratio_permille=1000"},
         1,
         "the variable count must lie in 1..2147483646"},
    };
    for (const Case &c : cases) {
        VelkRun run = run_velk(c.args);
        EXPECT_EQ(run.exit_status, c.exit_status) << c.name << ": " << run.err;
        EXPECT_EQ(run.out, "") << c.name;
        std::vector<std::string> err = lines(run.err);
        // A batch that gets under way announces its campaign on standard error, so a single line
        // here means the refusal came before that announcement. The ASSERT also keeps err[0] from
        // being read when there is no line.
        ASSERT_EQ(err.size(), 1u) << c.name << ": " << run.err;
        EXPECT_NE(err[0].find(c.expected), std::string::npos) << c.name << ": " << err[0];
    }
}

// A full disk on standard output is a failure, named once, for every command.
TEST(VelkLimits, AFailedWriteToStandardOutputFails) {
    ScratchDirectory scratch;
    // The inputs are well formed for the commands that read them, which leaves the write as the
    // thing that fails.
    std::string cnf = scratch.write("c.cnf", "p cnf 3 2\n1 -2 0\n2 3 0\n");
    std::string solution = scratch.write("s.txt", "v 1 2 3 0\n");
    std::string results = scratch.write(
        "r.jsonl", "{\"instance\":\"c.cnf\",\"seed\":\"" + std::string(64, '0') +
                       "\",\"status\":\"unknown\",\"fuel_used\":5,\"wall_seconds\":1}\n");
    const std::vector<std::vector<std::string>> commands = {
        {"generate", "--track", kSmallTrack},
        {"solve", cnf},
        {"verify", cnf, solution},
        {"batch", "--track", kSmallTrack, "--seeds", "0..3", "--fuel", "1000000"},
        {"summarize", results},
        {"module-help"},
        {"--help"},
    };
    RunOptions options;
    // On Linux /dev/full opens like an ordinary file and fails each write with ENOSPC.
    options.standard_output = "/dev/full";
    for (const auto &args : commands) {
        VelkRun run = run_velk(args, options);
        // The failed write outranks the command's own result: solving this same instance exits
        // with 10 when its output can be written.
        EXPECT_EQ(run.exit_status, 2) << args[0] << ": " << run.err;
        EXPECT_NE(run.err.find("cannot write standard output"), std::string::npos)
            << args[0] << ": " << run.err;
    }
}

TEST(VelkLimits, TimeoutsOutsideTheirRangeAreRefused) {
    // 0 is the excluded lower bound, and 1e10 lies above 3600000000. nan compares false with every
    // bound, so a check that only asks whether the value is too small or too large would let it
    // through.
    for (const char *timeout : {"0", "-1", "1e10", "nan", "inf", "soon"}) {
        for (const char *command : {"solve", "batch"}) {
            std::vector<std::string> args = {command, "--track", kSmallTrack, "--timeout", timeout};
            // batch gets a seed range so that the timeout is what it has to complain about, not
            // missing seeds.
            if (std::string(command) == "batch") args.insert(args.end(), {"--seeds", "0..1"});
            VelkRun run = run_velk(args);
            EXPECT_EQ(run.exit_status, 1) << command << " " << timeout;
            EXPECT_NE(run.err.find("is not a number of seconds above 0 and at most 3600000000"),
                      std::string::npos)
                << command << " " << timeout << ": " << run.err;
        }
    }
}

// A track whose challenge could never fit --memory-limit is refused before
// velk builds it, within far less memory than building it would take.
TEST(VelkLimits, ATrackBeyondTheMemoryLimitIsRefusedBeforeItIsBuilt) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    // The two #ifs are nested instead of joined with && because a compiler that lacks
    // __has_feature cannot parse the call within the same condition.
    GTEST_SKIP() << "a sanitizer reserves terabytes of shadow address space at start";
#endif
#endif
    if (emulated()) GTEST_SKIP() << "the emulator maps the guest's address space itself";
    RunOptions options;
    // This is half of the 1 GiB given to --memory-limit, so velk has to reach its refusal by
    // arithmetic, without first taking memory anywhere near the limit it compares with.
    options.address_space_limit = rlim_t{512} << 20;
    VelkRun run = run_velk({"solve", "--track", "num_variables=10000000,clause_ratio_permille=4294",
                            "--memory-limit", "1G"},
                           options);
    EXPECT_EQ(run.exit_status, 7) << run.err;
    // 10000000 variables * 4294 / 1000 = 42940000 clauses. The wording matters because running out
    // of memory can exit with 7 too; this message shows that the estimate refused the track.
    EXPECT_NE(run.err.find("42940000 clauses takes at least"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("beyond the memory limit of 1 GiB"), std::string::npos) << run.err;
    EXPECT_EQ(lines(run.err).size(), 1u) << run.err;
}

TEST(VelkLimits, ASmallStackIsEnough) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    GTEST_SKIP() << "a sanitizer's own stack frames need more than 72 KiB";
#endif
#endif
    ScratchDirectory scratch;
    std::string cnf = scratch.write("c.cnf", "p cnf 3 2\n1 -2 0\n2 3 0\n");
    RunOptions options;
    options.stack_bytes = 72 * 1024;
    VelkRun run = run_velk({"solve", cnf}, options);
    EXPECT_EQ(run.exit_status, 10) << run.err;
    // The stack limit stays set in options, so the same instance is solved again under it, this
    // time read from standard input through '-'.
    options.standard_input = "p cnf 3 2\n1 -2 0\n2 3 0\n";
    VelkRun piped = run_velk({"solve", "-"}, options);
    EXPECT_EQ(piped.exit_status, 10) << piped.err;
}

// Too few descriptors for the jobs asked: the batch runs fewer at once and
// every seed still gets its line. (velk holds two before any solve: the
// copies of the module and of its counting build.)
TEST(VelkLimits, BatchUnderALowDescriptorLimitRunsFewerSolvesAtOnce) {
    RunOptions options;
    // The three standard streams and velk's two copies leave at most 19 of the 24, too few for 15
    // solves at once as soon as each needs two.
    options.open_files = 24;
    VelkRun run = run_velk(
        {"batch", "--track", kSmallTrack, "--seeds", "0..19", "--jobs", "15", "--fuel", "1000000"},
        options);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    // The range 0..19 includes both ends, hence 20 lines.
    EXPECT_EQ(lines(run.out).size(), 20u) << run.err;
    // Without this check the test could pass with all 15 solves running at once, never having met
    // the descriptor limit.
    EXPECT_NE(run.err.find("the system refused more"), std::string::npos) << run.err;
}

// One run of each ending against the exit-status table of velk --help.
TEST(VelkLimits, EveryEndingHasItsExitStatus) {
    ScratchDirectory scratch;
    std::string small = scratch.write("small.cnf", "p cnf 3 2\n1 -2 0\n2 3 0\n");
    // The second clause is empty, so no assignment satisfies this file. The solve is still
    // expected to end as unknown with status 0, not with a status for unsatisfiable.
    std::string contradiction = scratch.write("contra.cnf", "p cnf 2 2\n1 2 0\n0\n");
    std::string empty = scratch.write("empty.cnf", "p cnf 3 0\n");
    // Against (1 -2) (2 3), the values -1 2 -3 make both literals of the first clause false, while
    // the second holds through 2. One broken clause is enough for status 8.
    std::string wrong = scratch.write("wrong.txt", "v -1 2 -3 0\n");
    struct Case {
        const char *name;
        std::vector<std::string> args;
        int exit_status;
        const char *status;  // the "c status" line, for a solve
        std::optional<std::chrono::milliseconds> interrupt_after = std::nullopt;
    };
    // Where a run could end in two ways, the table fixes which one counts: a satisfied solve whose
    // --solution file cannot be written exits with 2, not 10, though its status line still says
    // satisfied. The interrupted case names no signal, and its 130 is 128 + 2, so the default of
    // RunOptions has to be SIGINT.
    const std::vector<Case> cases = {
        {"satisfied", {"solve", small}, 10, "satisfied"},
        {"unknown", {"solve", contradiction}, 0, "unknown"},
        {"bad input", {"solve", scratch.file("absent.cnf")}, 1, nullptr},
        {"output failed", {"solve", small, "--solution", "/dev/full"}, 2, "satisfied"},
        {"module error", {"solve", empty}, 3, "error"},
        {"fuel exhausted", {"solve", "--track", kSmallTrack, "--fuel", "100"}, 4, "fuel_exhausted"},
        {"timeout", {"solve", "--track", kLongTrack, "--timeout", "0.3"}, 5, "timeout"},
        {"signal", {"solve", small, "--module", VELK_CRASHING_MODULE}, 6, "signal"},
        {"memory limit",
         {"solve", "--track", "num_variables=100000,clause_ratio_permille=4000", "--memory-limit",
          "30M"},
         7,
         "memory_limit"},
        {"not verified", {"verify", small, wrong}, 8, nullptr},
        {"interrupted",
         {"solve", "--track", kLongTrack},
         130,
         "interrupted",
         std::chrono::milliseconds(200)},
    };
    for (const Case &c : cases) {
        RunOptions options;
        options.interrupt_after = c.interrupt_after;
        options.after_first_child = true;
        VelkRun run = run_velk(c.args, options);
        EXPECT_EQ(run.exit_status, c.exit_status) << c.name << ": " << run.err;
        // A null status marks a run whose status line is not checked. The guard is required, since
        // a std::string must not be built from a null pointer.
        if (c.status)
            EXPECT_NE(run.out.find("c status             " + std::string(c.status) + "\n"),
                      std::string::npos)
                << c.name << ": " << run.out;
    }
}

}  // namespace
}  // namespace velk::testing
