// Modules that break their promises, as a module under development does
// (tests/host/hostile_modules/): each through solve, batch and
// module-help. velk contains every one: the status and words it gives are
// the table's, no process the module starts outlives its solve, a campaign
// goes on past every fault, and no library's own text reaches the user.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstring>

#include "host/formats/content_hash.h"
#include "host/module_processes.h"
#include "host/run_velk.h"

namespace velk::testing {
namespace {

using nlohmann::json;

constexpr char kChallenge[] = "p cnf 5 2\n1 -2 0\n2 3 0\n";

// As much of the result's error message as `words` is long.
std::string error_start(const json &result, const char *words) {
    if (!result["error"].is_string()) return result["error"].dump();
    return result["error"].get<std::string>().substr(0, std::strlen(words));
}

// The cases whose containment the emulator of a cross build cannot show:
// it does not pass the subreaper request on to the kernel.
bool shown_here(const char *module) {
    return !(emulated() && std::strcmp(module, "setsid_spin") == 0);
}

struct Case {
    const char *module;
    // velk solve's exit status, and words of its JSON status and error.
    int exit_status;
    const char *status;
    const char *words;
    // Whether the result says processes were left and killed.
    bool descendants_killed;
    // How the error ends, when that is what shows the fault.
    const char *ending = "";
    // The solve's timeout: a module that must first reach one of velk's
    // bounds gets longer, since an emulator or a loaded machine slows it far
    // more than velk's own ending of it.
    const char *timeout = "2";
};

const Case kCases[] = {
    {"crash", 6, "signal", "", false},
    {"fork_spin", 0, "unknown", "", true},
    {"setsid_spin", 0, "unknown", "", true},
    {"pause_forever", 5, "timeout", "", true},
    {"report_length", 3, "error",
     "the module's report 1 holds 4 values for the 5 variables of the challenge", false},
    {"report_bytes", 3, "error",
     "the module's report 1 gives variable 1 the value 2, where a value is 0 or 1", false},
    {"null_message", 3, "error", "the module's error object gave no message", false},
    {"escaped_message", 3, "error",
     "bad \\xff\\xfe bytes \x1b[2J\x1b]0;title\x07 and \\xe2\\x82 cut", false},
    // The status is exit()'s, or a sanitizer's own where it reports at exit.
    {"exiting_constructor", 3, "error", "the solve's process ended with exit status ", false},
    {"negative_fuel", 3, "error",
     "the module's call returned with -5 fuel left: a metered call ends its process once its "
     "fuel is below zero",
     false},
    {"huge_report", 3, "error",
     "the module's report 1 holds 1099511627776 values for the 5 variables of the challenge",
     false},
    {"long_message", 3, "error", "xxxxxxxx", false,
     "xxx... (the module's message is 1048576 bytes long; velk keeps its first 4096)"},
    {"report_loop", 3, "error", "the module made more than 65536 reports; velk ended the solve",
     false, "", "60"},
    {"descriptor_junk", 3, "error", "the module's process wrote more than ", false,
     " bytes of reports and messages to velk, the bound for this challenge and memory limit; "
     "velk ended the solve there",
     "60"},
    // The signal reaches the process between velk and the module, which
    // takes it for the run's fault.
    {"signals_parent", 3, "error", "process ", false,
     " of the run sent SIGTERM to velk; a signal from a run's own processes is the run's fault, "
     "not an interrupt, and velk ended the run"},
};

// Whether the result's error ends as the case says.
void expect_error_ending(const json &result, const Case &c) {
    if (*c.ending == '\0') return;
    ASSERT_TRUE(result["error"].is_string()) << result.dump().substr(0, 500);
    std::string error = result["error"].get<std::string>();
    EXPECT_LE(error.size(), 4096u + 200u);
    ASSERT_GE(error.size(), std::strlen(c.ending));
    EXPECT_EQ(error.substr(error.size() - std::strlen(c.ending)), c.ending);
}

TEST(VelkHostileModules, SolveContainsEachAndSaysWhatHappened) {
    ScratchDirectory scratch;
    std::string cnf = scratch.write("c.cnf", kChallenge);
    auto module = [&scratch](const char *name) { return module_copy(scratch, name); };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.module);
        if (!shown_here(c.module)) continue;
        VelkRun run = run_velk(
            {"solve", cnf, "--module", module(c.module), "--timeout", c.timeout, "--json"});
        EXPECT_EQ(run.exit_status, c.exit_status) << run.err;
        json outcome = json::parse(run.out, nullptr, false);
        ASSERT_TRUE(outcome.is_object()) << run.out << run.err;
        EXPECT_EQ(outcome["status"], c.status);
        if (*c.words != '\0') EXPECT_EQ(error_start(outcome, c.words), c.words);
        expect_error_ending(outcome, c);
        // Under ThreadSanitizer a process that escapes may be gone before
        // velk looks; none may survive, in any build.
        if (!sanitized())
            EXPECT_EQ(outcome.value("descendants_killed", false), c.descendants_killed);
        EXPECT_EQ(run.err.find("json.exception"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("basic_string"), std::string::npos) << run.err;
        expect_no_survivors(module(c.module));

        // The text form shows the message's escapes without obeying them.
        VelkRun text =
            run_velk({"solve", cnf, "--module", module(c.module), "--timeout", c.timeout});
        EXPECT_EQ(text.exit_status, c.exit_status) << text.err;
        EXPECT_EQ(text.out.find('\x1b'), std::string::npos) << text.out;
        EXPECT_NE(text.out.find("c status             " + std::string(c.status) + "\n"),
                  std::string::npos)
            << text.out;
        expect_no_survivors(module(c.module));
    }
}

// A campaign goes on past every fault: one line per pair, the table's
// status in each, and the summary.
TEST(VelkHostileModules, BatchGivesEveryPairItsLine) {
    ScratchDirectory scratch;
    std::string cnf = scratch.write("c.cnf", kChallenge);
    auto module = [&scratch](const char *name) { return module_copy(scratch, name); };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.module);
        if (!shown_here(c.module)) continue;
        VelkRun run = run_velk({"batch", cnf, "--seeds", "0..3", "--jobs", "2", "--module",
                                module(c.module), "--timeout", c.timeout});
        EXPECT_EQ(run.exit_status, 0) << run.err;
        std::vector<std::string> results = lines(run.out);
        EXPECT_EQ(results.size(), 4u) << run.out << run.err;
        bool any_killed = false;
        for (const std::string &line : results) {
            json value = json::parse(line, nullptr, false);
            ASSERT_TRUE(value.is_object()) << line;
            EXPECT_EQ(value["status"], c.status) << line;
            if (*c.words != '\0') EXPECT_EQ(error_start(value, c.words), c.words);
            expect_error_ending(value, c);
            any_killed = any_killed || value.value("descendants_killed", false);
        }
        // With solves side by side, an escaped process is told with the
        // solve that ended first after it escaped.
        if (!sanitized()) EXPECT_EQ(any_killed, c.descendants_killed);
        EXPECT_NE(run.err.find("pairs           4 of 4 finished"), std::string::npos) << run.err;
        expect_no_survivors(module(c.module));
    }
}

// Memory the module takes around the allocation entry points (from the C
// library, from mmap itself, in forked children) is bounded by
// --memory-limit too: the solve ends memory_limit, its processes together
// having held no more than the limit, velk's 64 MiB margin and the 32 MiB
// a process may map untouched, beside the pages they start with as a copy
// of velk (a few MiB here, 32 allowed).
TEST(VelkHostileModules, MemoryAroundTheEntryPointsIsBoundedByTheLimit) {
    if (sanitized())
        GTEST_SKIP() << "a sanitizer build bounds only what passes the entry points: its shadow "
                        "memory grows with every byte the module touches";
    constexpr uint64_t kLimit = uint64_t{64} << 20;
    constexpr uint64_t kMost = kLimit + (uint64_t{(64 + 32 + 32)} << 20);
    ScratchDirectory scratch;
    std::string cnf = scratch.write("c.cnf", kChallenge);
    for (const char *name : {"endless_malloc", "endless_mmap", "forking_allocators"}) {
        SCOPED_TRACE(name);
        std::string module = module_copy(scratch, name);
        VelkRun run = run_velk({"solve", cnf, "--module", module, "--memory-limit",
                                std::to_string(kLimit), "--timeout", "60", "--json"});
        EXPECT_EQ(run.exit_status, 7) << run.err;
        json outcome = json::parse(run.out, nullptr, false);
        ASSERT_TRUE(outcome.is_object()) << run.out;
        EXPECT_EQ(outcome["status"], "memory_limit");
        // The larger of the kernel's peak of one process and the tree's at
        // the keeper's samples; the emulator passes no address-space bound
        // on, so there the samples alone bound a process, later.
        ASSERT_TRUE(outcome["peak_rss_bytes"].is_number()) << run.out;
        if (!emulated()) EXPECT_LT(outcome["peak_rss_bytes"].get<uint64_t>(), kMost) << run.out;
        expect_no_survivors(module);
    }
}

// A module that another build replaces during the solves (renamed over
// it, or written into it in place as cp does; rebuilds_itself does either
// in its first call): every solve still runs the bytes velk hashed before
// the first, so that each line's module_sha256 is the code that ran. The
// other build would satisfy the challenge; the hashed one answers nothing.
// Under a file-size limit below the module's size velk cannot copy it and
// keeps the file's descriptor: a solve then finds the file written into
// and ends `error`, saying so.
TEST(VelkHostileModules, AModuleReplacedDuringItsSolvesRunsAsHashed) {
    struct RebuildCase {
        const char *how;
        std::vector<std::string> command;
        // Lines of batch, or the one outcome of solve --json.
        bool batch;
        std::optional<rlim_t> file_size_limit = std::nullopt;
    } cases[] = {
        {"rename", {"batch", "--seeds", "0..3", "--jobs", "1"}, true},
        {"rewrite", {"batch", "--seeds", "0..3", "--jobs", "1"}, true},
        {"rename", {"solve", "--tries", "4", "--json"}, false},
        {"rewrite", {"solve", "--tries", "4", "--json"}, false},
        {"rename", {"batch", "--seeds", "0..3", "--jobs", "1"}, true, 48 << 10},
        {"rewrite", {"batch", "--seeds", "0..3", "--jobs", "1"}, true, 48 << 10},
    };
    for (const RebuildCase &c : cases) {
        SCOPED_TRACE(c.command[0] + " " + c.how + (c.file_size_limit ? " under ulimit -f" : ""));
        ScratchDirectory scratch;
        // Every variable false satisfies it: the other build's answer.
        std::string cnf = scratch.write("c.cnf", "p cnf 3 2\n-1 -2 0\n-2 3 0\n");
        std::string module = module_copy(scratch, "rebuilds_itself");
        std::string hashed = host::sha256_hex(read_text_file(module));
        std::string new_build = module_copy(scratch, "rebuilt");
        std::string new_bytes = read_text_file(new_build);
        RunOptions options;
        options.environment = {{"VELK_TEST_REBUILD", c.how},
                               {"VELK_TEST_NEW_BUILD", new_build},
                               {"VELK_TEST_MODULE", module}};
        options.file_size_limit = c.file_size_limit;
        std::vector<std::string> args = c.command;
        args.insert(args.begin() + 1, cnf);
        args.insert(args.end(), {"--module", module, "--timeout", "20"});
        VelkRun run = run_velk(args, options);
        EXPECT_EQ(read_text_file(module), new_bytes) << "the module file was not replaced";
        if (c.batch) {
            EXPECT_EQ(run.exit_status, 0) << run.err;
            std::vector<std::string> results = lines(run.out);
            EXPECT_EQ(results.size(), 4u) << run.out << run.err;
            bool refused = c.file_size_limit && std::string(c.how) == "rewrite";
            for (size_t index = 0; index < results.size(); ++index) {
                json value = json::parse(results[index], nullptr, false);
                ASSERT_TRUE(value.is_object()) << results[index];
                EXPECT_EQ(value["module_sha256"], hashed) << results[index];
                // The first solve rewrote the file it was mapped from.
                if (refused && index == 0) continue;
                EXPECT_EQ(value["status"], refused ? "error" : "unknown") << results[index];
                if (refused) EXPECT_EQ(error_start(value, "the module "), "the module ");
                if (refused)
                    EXPECT_NE(value["error"].get<std::string>().find(
                                  " was changed in place since velk read it (its SHA-256 is now "),
                              std::string::npos);
            }
        } else {
            EXPECT_EQ(run.exit_status, 0) << run.err;
            json outcome = json::parse(run.out, nullptr, false);
            ASSERT_TRUE(outcome.is_object()) << run.out << run.err;
            EXPECT_EQ(outcome["status"], "unknown") << run.out;
            EXPECT_EQ(outcome["tries"].size(), 4u) << run.out;
            EXPECT_EQ(outcome["module_sha256"], hashed) << run.out;
        }
        expect_no_survivors(module);
    }
}

TEST(VelkHostileModules, ModuleHelpIsBoundedAndAnEndedLoaderIsAModuleError) {
    struct HelpCase {
        const char *module;
        std::vector<std::string> extra;
        int exit_status;
        const char *words;
    } cases[] = {
        {"looping_help",
         {"--timeout", "1"},
         3,
         "did not end within 1 s (--timeout sets the bound)"},
        {"exiting_constructor", {}, 3, "ended the process as it was loaded or gave its help"},
        {"crash", {}, 0, ""},
        // Its text is cut at 1 MiB, and its memory bounded as a solve's.
        {"endless_help",
         {"--timeout", "20"},
         3,
         "printed more than 1048576 bytes, the most velk takes of a help; it was killed."},
        {"allocating_help",
         {"--timeout", "20"},
         3,
         "bytes resident, the bound of a help's process; it was killed."},
    };
    ScratchDirectory scratch;
    auto module = [&scratch](const char *name) { return module_copy(scratch, name); };
    for (const HelpCase &c : cases) {
        SCOPED_TRACE(c.module);
        // Without the address-space bound the help would take the machine's memory.
        if (std::strcmp(c.module, "allocating_help") == 0 && (sanitized() || emulated())) continue;
        std::vector<std::string> args = {"module-help", "--module", module(c.module)};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        VelkRun run = run_velk(args);
        EXPECT_EQ(run.exit_status, c.exit_status) << run.err;
        if (c.exit_status == 0) {
            EXPECT_EQ(run.out, "A hostile module.\n");
        } else {
            EXPECT_NE(run.err.find(c.words), std::string::npos) << run.err;
            EXPECT_EQ(lines(run.err).size(), 1u) << run.err;
        }
        expect_no_survivors(module(c.module));
    }
}

}  // namespace
}  // namespace velk::testing
