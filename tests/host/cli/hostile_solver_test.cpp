// External solvers, instance files and surroundings that would have velk
// run what it should not, or stop a campaign for one run's doing: each
// through velk batch, with what velk must give.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "host/formats/content_hash.h"
#include "host/run_velk.h"

namespace velk::testing {
namespace {

using nlohmann::json;

const std::string kFakes = VELK_FAKE_SOLVERS;

// The instance (1 -2) (2 3), which the fake solvers answer about.
constexpr char kFixture[] = "p cnf 3 2\n1 -2 0\n2 3 0\n";

std::map<std::string, uint64_t> statuses(const std::string &out) {
    std::map<std::string, uint64_t> counts;
    for (const std::string &line : lines(out)) {
        json value = json::parse(line, nullptr, false);
        ++counts[value.is_object() ? value["status"].get<std::string>() : "unreadable line"];
    }
    return counts;
}

using Statuses = std::map<std::string, uint64_t>;

struct Case {
    const char *name;
    // The instance files of the campaign's folder, listed as '*.cnf' from there.
    std::vector<std::string> instances;
    std::string command;
    std::vector<std::pair<std::string, std::optional<std::string>>> environment;
    int exit_status;
    Statuses statuses;
    // Words of velk's standard error, and how the first error line's error ends.
    std::string says;
    std::string error = "";
    // The campaign's seeds and further options, and a check of its first line.
    const char *seeds = "0..3";
    std::vector<std::string> options = {};
    std::function<void(const json &)> check = nullptr;
};

// What a line says of the CPU time and processes of the run's tree.
double cpu_of(const json &line) {
    return line["cpu_seconds"].is_number() ? line["cpu_seconds"].get<double>() : -1;
}

// A solver of allocates.py that takes memory without end `way`, under
// --memory-limit 64M: memory_limit, the tree having held no more than the
// limit and the 32 MiB a program may commit past it, beside its code and
// the pages of velk it starts with (which the emulator's and a
// sanitizer's make larger).
Case taking_memory(const char *name, const std::string &way) {
    return {name,
            {"a.cnf"},
            kFakes + "/allocates.py " + way + " {file}",
            {},
            0,
            {{"memory_limit", 1}},
            "pairs           1 of 1 finished",
            "",
            "0..0",
            {"--memory-limit", "64M", "--timeout", "60"},
            [](const json &line) {
                EXPECT_EQ(line["memory_limit"], 64 << 20);
                if (emulated() || sanitized()) return;
                ASSERT_TRUE(line["peak_rss_bytes"].is_number()) << line.dump();
                EXPECT_LT(line["peak_rss_bytes"].get<uint64_t>(), uint64_t{64 + 32 + 16} << 20)
                    << line.dump();
            }};
}

const char kSignalled[] =
    " of the run sent SIGTERM to velk; a signal from a run's own processes is the run's fault, not "
    "an interrupt, and velk ended the run";

TEST(VelkHostileSolvers, EachIsContainedAndSaid) {
    const Case cases[] = {
        {"a file named as shell code, {file} inside a shell's script",
         {"$(touch PWNED).cnf"},
         "sh -c 'cat {file} > /dev/null; echo s UNKNOWN'",
         {},
         1,
         {},
         "holds {file} inside the word 'cat {file} > /dev/null; echo s UNKNOWN', where a file's "
         "name could be read as code"},
        {"a file named like an option",
         {"-rf.cnf"},
         kFakes + "/options_first.sh {file}",
         {},
         0,
         {{"satisfied", 4}},
         "pairs           4 of 4 finished"},
        {"a bare program name with PATH empty, the program in the current folder",
         {"a.cnf"},
         "right_model.sh {file}",
         {{"PATH", ""}},
         2,
         {},
         "velk: the solver program right_model.sh is a bare name and PATH is empty: give it as a "
         "path (./right_model.sh or /usr/bin/right_model.sh).\n"},
        // One run at a time: the first takes the program away from the others.
        {"a program that loses its run bit during the campaign",
         {"a.cnf"},
         "./loses_run_bit.sh {file}",
         {},
         0,
         {{"unknown", 1}, {"error", 3}},
         "pairs           4 of 4 finished",
         "velk could not execute the solver program ./loses_run_bit.sh: Permission denied"},
        // velk's standard output is a regular file here, which the run
        // writes through /dev/stdout: no file the run is made of.
        {"a result file named /dev/stdout",
         {"a.cnf"},
         "./right_model.sh {file} /dev/stdout",
         {},
         0,
         {{"satisfied", 4}},
         "pairs           4 of 4 finished"},
        {"a program that disappears during the campaign",
         {"a.cnf"},
         "./disappears.sh {file}",
         {},
         0,
         {{"unknown", 1}, {"error", 3}},
         "pairs           4 of 4 finished",
         "velk could not execute the solver program ./disappears.sh: No such file or directory"},
        // The search runs in a child of the wrapper, killed at the limit:
        // its CPU time is the run's (the wrapper's own is next to none).
        {"a wrapper whose child spins until the wall-time limit kills it",
         {"a.cnf"},
         kFakes + "/wrapper_spin.sh {file}",
         {},
         0,
         {{"timeout", 1}},
         "pairs           1 of 1 finished",
         "",
         "0..0",
         {"--timeout", "1"},
         [](const json &line) {
             EXPECT_EQ(line["limit_met"], "wall");
             // The emulator does not pass the subreaper request on: the
             // killed child's time goes to init there.
             if (!emulated()) EXPECT_GT(cpu_of(line), 0.05) << line.dump();
             EXPECT_GE(line["processes"].get<uint64_t>(), 2u) << line.dump();
         }},
        {"a solver that spins, under a CPU limit",
         {"a.cnf"},
         kFakes + "/spin.sh {file}",
         {},
         0,
         {{"timeout", 1}},
         "pairs           1 of 1 finished",
         "",
         "0..0",
         {"--cpu-limit", "0.3", "--timeout", "60"},
         [](const json &line) {
             EXPECT_EQ(line["limit_met"], "cpu");
             EXPECT_EQ(line["cpu_limit"], 0.3);
             EXPECT_GE(cpu_of(line), 0.3) << line.dump();
             EXPECT_LT(cpu_of(line), 2) << line.dump();
         }},
        // The CPU limit is the whole tree's: the wrapper's own time would
        // never reach it.
        {"a wrapper whose child spins, under a CPU limit",
         {"a.cnf"},
         kFakes + "/wrapper_spin.sh {file}",
         {},
         0,
         {{"timeout", 1}},
         "pairs           1 of 1 finished",
         "",
         "0..0",
         {"--cpu-limit", "0.3", "--timeout", "20"},
         [](const json &line) {
             if (emulated()) return;
             EXPECT_EQ(line["limit_met"], "cpu") << line.dump();
             EXPECT_GE(cpu_of(line), 0.3) << line.dump();
             EXPECT_LT(line["wall_seconds"].get<double>(), 10) << line.dump();
         }},
        taking_memory("a solver that takes memory from malloc without end", "malloc"),
        taking_memory("a solver that maps memory without end", "mmap"),
        taking_memory("a solver whose three children take memory without end", "fork"),
        // A signal to its parent (kill -TERM $PPID), or to velk past it, is
        // the run's fault: each pair ends error and the campaign goes on.
        {"a solver that sends SIGTERM to its parent",
         {"a.cnf"},
         kFakes + "/signals_parent.sh {file}",
         {},
         0,
         {{"error", 2}},
         "pairs           2 of 2 finished",
         kSignalled,
         "0..1"},
        {"a solver that sends SIGTERM to velk",
         {"a.cnf"},
         kFakes + "/signals_velk.sh {file}",
         {},
         0,
         {{"error", 2}},
         "pairs           2 of 2 finished",
         kSignalled,
         "0..1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (emulated() && !c.environment.empty()) continue;
        ScratchDirectory scratch;
        for (const std::string &name : c.instances) scratch.write(name, kFixture);
        for (const char *fake : {"right_model.sh", "loses_run_bit.sh", "disappears.sh"})
            std::filesystem::copy_file(kFakes + "/" + fake, scratch.file(fake));
        RunOptions options;
        options.environment = c.environment;
        options.working_directory = scratch.file("");
        std::vector<std::string> args = {"batch", "--solver-command", c.command, "*.cnf", "--seeds",
                                         c.seeds, "--jobs",           "1"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        VelkRun run = run_velk(args, options);
        EXPECT_EQ(run.exit_status, c.exit_status) << run.err;
        EXPECT_EQ(statuses(run.out), c.statuses) << run.out;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        bool error_seen = c.error.empty();
        for (const std::string &line : lines(run.out)) {
            json value = json::parse(line, nullptr, false);
            if (value.is_object() && value["status"] == "error") {
                std::string error = value["error"].get<std::string>();
                EXPECT_EQ(error.substr(error.size() - std::min(error.size(), c.error.size())),
                          c.error);
                error_seen = true;
                break;
            }
        }
        EXPECT_TRUE(error_seen) << run.out;
        if (c.check && !lines(run.out).empty()) c.check(json::parse(lines(run.out)[0]));
        EXPECT_FALSE(std::filesystem::exists(scratch.file("PWNED"))) << "the file name ran";
    }
}

// The files a campaign's runs are made of, changed during it: the program
// renamed over or written in place, the script an interpreter runs edited
// (each fake changes its own file in its first run). No line records the
// SHA-256 of other code than what ran: the run during which a file changed
// and every later one are `error`, saying which file changed, and the
// campaign goes on.
TEST(VelkHostileSolvers, AFileChangedDuringTheCampaignEndsItsRunsError) {
    struct ChangeCase {
        const char *fake;
        std::string command;
        // The file that changes, as the error names it.
        std::string changed;
        bool script;
    } cases[] = {
        {"rebuilt_by_rename.sh", "./rebuilt_by_rename.sh {file}",
         "the solver program ./rebuilt_by_rename.sh", false},
        {"rewritten_in_place.sh", "./rewritten_in_place.sh {file}",
         "the solver program ./rewritten_in_place.sh", false},
        {"edits_its_script.sh", "sh ./edits_its_script.sh {file}", "the file ./edits_its_script.sh",
         true},
    };
    for (const ChangeCase &c : cases) {
        SCOPED_TRACE(c.fake);
        ScratchDirectory scratch;
        scratch.write("a.cnf", kFixture);
        std::string fake = scratch.file(c.fake);
        std::filesystem::copy_file(kFakes + "/" + c.fake, fake);
        std::string hashed = host::sha256_hex(read_text_file(fake));
        RunOptions options;
        options.working_directory = scratch.file("");
        VelkRun run = run_velk(
            {"batch", "--solver-command", c.command, "a.cnf", "--seeds", "0..3", "--jobs", "1"},
            options);
        EXPECT_EQ(run.exit_status, 0) << run.err;
        EXPECT_EQ(statuses(run.out), (Statuses{{"error", 4}})) << run.out;
        EXPECT_NE(run.err.find("pairs           4 of 4 finished"), std::string::npos) << run.err;
        std::string now = host::sha256_hex(read_text_file(fake));
        ASSERT_NE(now, hashed) << "the fake did not change its file";
        std::vector<std::string> results = lines(run.out);
        for (size_t index = 0; index < results.size(); ++index) {
            json line = json::parse(results[index]);
            // The first run changed the file; each later one found it changed.
            std::string change =
                c.changed + " changed since the campaign began (its SHA-256 is now ";
            EXPECT_EQ(line["error"].get<std::string>().substr(0, change.size()), change);
            std::string ending = index == 0 ? ", during the run: velk keeps no result of it"
                                            : ": velk did not run it for this pair";
            std::string error = line["error"].get<std::string>();
            EXPECT_EQ(error.substr(error.size() - std::min(error.size(), ending.size())), ending);
            if (c.script) {
                EXPECT_EQ(line["solver_files_sha256"],
                          host::sha256_hex(hashed + "  ./edits_its_script.sh\n"))
                    << results[index];
            } else {
                EXPECT_EQ(line["solver_sha256"], hashed) << results[index];
            }
        }
    }
}

// A script the template names is of the campaign's identity: resumed after
// the script was edited, the campaign is refused, as for another program.
TEST(VelkHostileSolvers, AResumeAfterTheScriptChangedIsRefused) {
    ScratchDirectory scratch;
    scratch.write("a.cnf", kFixture);
    std::filesystem::copy_file(kFakes + "/right_model.sh", scratch.file("solver.sh"));
    RunOptions options;
    options.working_directory = scratch.file("");
    std::vector<std::string> args = {"batch",    "--solver-command", "sh ./solver.sh {file}",
                                     "a.cnf",    "--seeds",          "0..1",
                                     "--resume", "results.jsonl"};
    VelkRun first = run_velk(args, options);
    ASSERT_EQ(first.exit_status, 0) << first.err;
    std::ofstream(scratch.file("solver.sh"), std::ios::app) << "# edited\n";
    args[5] = "0..3";
    VelkRun resumed = run_velk(args, options);
    EXPECT_EQ(resumed.exit_status, 1) << resumed.err;
    EXPECT_NE(resumed.err.find("is of another campaign: its solver_files_sha256 is "),
              std::string::npos)
        << resumed.err;
    EXPECT_NE(resumed.err.find("resume with the same files the solver command names, unchanged"),
              std::string::npos)
        << resumed.err;
    EXPECT_EQ(lines(read_text_file(scratch.file("results.jsonl"))).size(), 2u);
}

}  // namespace
}  // namespace velk::testing
