// velk started by a scheduler or a shell with odd surroundings: closed
// standard descriptors, a file-size limit (ulimit -f), an address-space
// limit (ulimit -v), and a second campaign on the same result file. None of
// them may turn a lost output into a success, end velk unheard, or mix two
// campaigns in one file.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <set>
#include <thread>

#include "host/module_processes.h"
#include "host/plot_fixture.h"
#include "host/run_velk.h"

namespace velk::testing {
namespace {

constexpr char kSmallTrack[] = "num_variables=20,clause_ratio_permille=4267";
constexpr char kSatisfiable[] = "p cnf 3 2\n1 -2 0\n2 3 0\n";

// Files beside `path` whose names say they are velk's temporary files.
std::vector<std::string> temporary_files(const ScratchDirectory &scratch) {
    std::vector<std::string> found;
    for (const auto &entry : std::filesystem::directory_iterator(scratch.file("")))
        if (entry.path().filename().string().find(".velk-tmp-") != std::string::npos)
            found.push_back(entry.path().string());
    return found;
}

TEST(VelkEnvironment, ClosedStandardDescriptorsAreNeverASilentSuccess) {
    if (emulated()) GTEST_SKIP() << "the emulator opens descriptors of its own before velk starts";
    ScratchDirectory scratch;
    std::string cnf = scratch.write("c.cnf", kSatisfiable);
    struct Case {
        const char *name;
        std::vector<std::string> args;
        std::vector<int> closed;
        int exit_status;
        // In standard output or error, when they are open.
        const char *out;
        const char *err;
    } cases[] = {
        {"solve, all three closed", {"solve", cnf}, {0, 1, 2}, 2, "", ""},
        {"solve, output closed", {"solve", cnf}, {1}, 2, "", "cannot write standard output"},
        {"batch of 40 pairs, output closed",
         {"batch", "--track", kSmallTrack, "--seeds", "0..39", "--fuel", "100000"},
         {1},
         2,
         "",
         "cannot write standard output"},
        {"batch of 40 pairs, all three closed",
         {"batch", "--track", kSmallTrack, "--seeds", "0..39", "--fuel", "100000"},
         {0, 1, 2},
         2,
         "",
         ""},
        {"solve, input closed", {"solve", cnf}, {0}, 10, "\ns SATISFIABLE\n", ""},
        {"solve of standard input, input closed", {"solve", "-"}, {0}, 1, "", "is empty"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunOptions options;
        options.closed_descriptors = c.closed;
        VelkRun run = run_velk(c.args, options);
        EXPECT_EQ(run.exit_status, c.exit_status) << run.err;
        EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
}

// ulimit -f: every output file velk writes fails as a write error with
// "File too large", leaves the target as it was and no temporary file.
TEST(VelkEnvironment, AFileSizeLimitIsAWriteError) {
    constexpr rlim_t kLimit = 4096;
    struct Case {
        const char *name;
        std::function<std::vector<std::string>(const ScratchDirectory &, const std::string &)> args;
    } cases[] = {
        {"generate --output",
         [](const ScratchDirectory &, const std::string &target) {
             return std::vector<std::string>{"generate", "--track",
                                             "num_variables=2000,clause_ratio_permille=4267",
                                             "--output", target};
         }},
        {"solve --solution",
         [](const ScratchDirectory &, const std::string &target) {
             return std::vector<std::string>{
                 "solve",  "--track",      "num_variables=60000,clause_ratio_permille=1000",
                 "--fuel", "100000000000", "--solution",
                 target};
         }},
        {"plot --output",
         [](const ScratchDirectory &scratch, const std::string &target) {
             return std::vector<std::string>{"plot", scratch.write("a.jsonl", plot_results(1)),
                                             "--output", target + ".svg"};
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory scratch;
        std::string target = scratch.write("target", "earlier\n");
        scratch.write("target.svg", "earlier\n");
        RunOptions options;
        options.file_size_limit = kLimit;
        options.standard_output = "/dev/null";
        VelkRun run = run_velk(c.args(scratch, target), options);
        // A build without plotting (the Arm cross build) draws nothing.
        if (run.err.find("built without plotting") != std::string::npos) continue;
        EXPECT_EQ(run.exit_status, 2) << run.err;
        EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
        EXPECT_EQ(read_text_file(target), "earlier\n");
        EXPECT_EQ(read_text_file(target + ".svg"), "earlier\n");
        EXPECT_EQ(temporary_files(scratch), std::vector<std::string>{});
    }
}

// A resumed campaign that reaches the limit stops with status 2, and its
// file ends with a whole line: the part of a line written is cut off.
TEST(VelkEnvironment, AFileSizeLimitLeavesTheResumeFileWithWholeLines) {
    ScratchDirectory scratch;
    std::string results = scratch.file("results.jsonl");
    std::vector<std::string> args = {"batch",  "--track", kSmallTrack, "--seeds",  "0..9", "--fuel",
                                     "100000", "--jobs",  "1",         "--resume", results};
    std::vector<std::string> first = args;
    first[4] = "0..1";
    ASSERT_EQ(run_velk(first).exit_status, 0);
    std::string earlier = read_text_file(results);
    RunOptions options;
    options.file_size_limit = earlier.size() + earlier.size() / 4;
    VelkRun run = run_velk(args, options);
    EXPECT_EQ(run.exit_status, 2) << run.err;
    EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
    std::string after = read_text_file(results);
    EXPECT_EQ(after, earlier);
    VelkRun resumed = run_velk(args);
    EXPECT_EQ(resumed.exit_status, 0) << resumed.err;
    EXPECT_EQ(lines(read_text_file(results)).size(), 10u);
}

// ulimit -v: --version needs next to nothing; at any limit too small for
// the work, velk ends with the memory-limit status and one line.
TEST(VelkEnvironment, AnAddressSpaceLimitEndsWithTheMemoryStatusAndOneLine) {
    if (sanitized())
        GTEST_SKIP() << "a sanitizer reserves terabytes of shadow address space at start";
    if (emulated()) GTEST_SKIP() << "the emulator maps the guest's address space itself";
    ScratchDirectory scratch;
    std::string cnf = scratch.write("c.cnf", kSatisfiable);
    constexpr rlim_t kMiB = 1 << 20;
    struct Case {
        const char *name;
        std::vector<std::string> args;
        rlim_t limit;
        int exit_status;
    } cases[] = {
        {"--version in 32 MiB", {"--version"}, 32 * kMiB, 0},
        {"--help in 32 MiB", {"--help"}, 32 * kMiB, 7},
        {"a solve in 32 MiB", {"solve", cnf}, 32 * kMiB, 7},
        {"a solve in 50 MiB", {"solve", cnf}, 50 * kMiB, 7},
        {"a 200,000-variable solve in 70 MiB",
         {"solve", "--track", "num_variables=200000,clause_ratio_permille=4267", "--fuel", "1000"},
         70 * kMiB,
         7},
        {"a 200,000-variable solve in 100 MiB",
         {"solve", "--track", "num_variables=200000,clause_ratio_permille=4267", "--fuel", "1000"},
         100 * kMiB,
         7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunOptions options;
        options.address_space_limit = c.limit;
        VelkRun run = run_velk(c.args, options);
        EXPECT_EQ(run.exit_status, c.exit_status) << run.err;
        if (c.exit_status == 0) {
            EXPECT_EQ(run.out.rfind("velk ", 0), 0u) << run.out;
        } else {
            EXPECT_EQ(lines(run.err).size(), 1u) << run.err;
            EXPECT_EQ(run.out, "");
        }
    }
}

// A second batch on a result file in use is refused at once, naming the
// file; the first goes on and its file holds one line per pair.
TEST(VelkEnvironment, ASecondCampaignOnAResultFileInUseIsRefused) {
    ScratchDirectory scratch;
    std::string results = scratch.file("results.jsonl");
    std::vector<std::string> args = {
        "batch",   "--track",  "num_variables=3000,clause_ratio_permille=4267",
        "--seeds", "0..399",   "--jobs",
        "2",       "--resume", results};
    std::atomic<bool> done{false};
    VelkRun first;
    std::thread first_run([&] {
        RunOptions options;
        options.kill_when = [&] { return done.load(); };
        first = run_velk(args, options);
    });
    // Until the first holds the file's lock (a few seconds at most).
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < give_up) {
        int fd = open(results.c_str(), O_RDWR | O_CLOEXEC);
        if (fd >= 0) {
            struct flock probe {};
            probe.l_type = F_WRLCK;
            probe.l_whence = SEEK_SET;
            bool held = fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
            close(fd);
            if (held) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    VelkRun second = run_velk(args);
    done = true;
    first_run.join();
    EXPECT_EQ(second.exit_status, 2) << second.err;
    EXPECT_NE(second.err.find(results + " is in use by another velk batch"), std::string::npos)
        << second.err;
    EXPECT_EQ(lines(second.err).size(), 1u) << second.err;
    // Killed, the first may have left its last line cut short.
    std::string text = read_text_file(results);
    text.erase(text.rfind('\n') + 1);
    std::set<std::string> seeds;
    for (const std::string &line : lines(text))
        EXPECT_TRUE(seeds.insert(nlohmann::json::parse(line)["seed"]).second) << line;
}

// The lock ends with the batch that held it, however it ends: a batch
// killed outright while its solves run is resumed at once.
TEST(VelkEnvironment, AKilledCampaignIsResumedAtOnce) {
    ScratchDirectory scratch;
    std::string results = scratch.file("results.jsonl");
    const std::string track = "num_variables=2000,clause_ratio_permille=4267";
    std::vector<std::string> args = {"batch",  "--track",  track,    "--seeds",   "0..59",
                                     "--jobs", "8",        "--fuel", "100000000", "--memory-limit",
                                     "512M",   "--resume", results};
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        size_t before = read_text_file(results).size();
        RunOptions options;
        options.kill_when = [&] { return read_text_file(results).size() > before; };
        run_velk(args, options);
        // The same campaign, its last pair alone (the file holds the pairs
        // of all of its shards).
        VelkRun resumed =
            run_velk({"batch", "--track", track, "--seeds", "0..59", "--shard", "60/60", "--fuel",
                      "100000000", "--memory-limit", "512M", "--resume", results});
        EXPECT_EQ(resumed.err.find("is in use"), std::string::npos) << resumed.err;
        EXPECT_EQ(resumed.exit_status, 0) << resumed.err;
    }
}

// A campaign of a module whose processes escape its solve's group and
// session while the solve waits (escape_and_wait), copied to a path of
// this test's own.
struct EscapingCampaign {
    ScratchDirectory scratch;
    std::string module = scratch.file("escape_and_wait.so");
    std::vector<std::string> args;
    EscapingCampaign() {
        std::filesystem::copy_file(std::string(VELK_HOSTILE_MODULES) + "/escape_and_wait.so",
                                   module);
        args = {"batch",    scratch.write("c.cnf", "p cnf 5 2\n1 -2 0\n2 3 0\n"),
                "--seeds",  "0..100000",
                "--jobs",   "2",
                "--module", module};
    }
    // Once an escaped process spins beside a solve, velk is signalled.
    bool escaped_running() const { return processes_mapping(module).size() >= 2; }
    // None of the module's processes is left within a few seconds of
    // velk's end; any found is killed, so that a failure does not leave
    // the machine loaded.
    void expect_none_left() const {
        std::vector<pid_t> left = processes_mapping(module);
        for (int waited = 0; waited < 300 && !left.empty(); ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            left = processes_mapping(module);
        }
        for (pid_t pid : left) kill(pid, SIGKILL);
        EXPECT_EQ(left, std::vector<pid_t>{}) << "processes of the module outlived velk";
    }
};

// Whatever signal ends a campaign ends it as SIGTERM does: exit status
// 128 + N, every process its runs started killed, the lines written whole.
TEST(VelkEnvironment, EverySignalThatEndsACampaignEndsItAsSigtermDoes) {
    if (emulated()) GTEST_SKIP() << "the emulator does not pass the subreaper request on";
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGUSR1}) {
        SCOPED_TRACE(signal_number);
        EscapingCampaign campaign;
        RunOptions options;
        options.interrupt_signal = signal_number;
        options.interrupt_when = [&campaign] { return campaign.escaped_running(); };
        VelkRun run = run_velk(campaign.args, options);
        EXPECT_EQ(run.exit_status, 128 + signal_number) << run.err;
        EXPECT_NE(run.err.find("(interrupted)"), std::string::npos) << run.err;
        for (const std::string &line : lines(run.out))
            EXPECT_TRUE(nlohmann::json::parse(line, nullptr, false).is_object()) << line;
        campaign.expect_none_left();
    }
}

// velk killed outright (kill -9) cannot end its runs itself: each run's
// keeper sees it gone and ends the run's whole tree, the processes that
// left the solve's group and session included.
TEST(VelkEnvironment, AKilledVelkLeavesNoneOfItsRunsProcesses) {
    if (emulated()) GTEST_SKIP() << "the emulator does not pass the subreaper request on";
    EscapingCampaign campaign;
    RunOptions options;
    options.kill_when = [&campaign] { return campaign.escaped_running(); };
    VelkRun run = run_velk(campaign.args, options);
    EXPECT_EQ(run.signal, SIGKILL);
    campaign.expect_none_left();
}

}  // namespace
}  // namespace velk::testing
