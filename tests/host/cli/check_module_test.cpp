// velk check-module on the shipped modules, which pass, and on modules
// that each break the boundary's contract their own way
// (tests/host/hostile_modules/), which fail exactly the checks their fault
// breaks, contained, with no process of theirs left behind.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>
#include <string>

#include "host/module_processes.h"
#include "host/run_velk.h"

namespace velk::testing {
namespace {

using nlohmann::json;

struct Failing {
    const char *check;
    // Words of its line.
    const char *words;
};

struct Case {
    // A module of VELK_HOSTILE_MODULES, or a path.
    const char *module;
    // Seconds each call may take: short for the modules that hang.
    const char *timeout;
    // Every check that fails, and words of the one the module was written
    // to break (the hostile modules leave the hyperparameter text
    // unreleased too); none for a module that passes.
    std::vector<Failing> failing;
    bool metered = false;
};

constexpr Failing kTextKept{"hyperparameter text",
                            "the text's buffer of 35 bytes was not released through the "
                            "allocation entry points"};

// velk ends a solve at a report of the wrong length, or one too many.
constexpr Failing kEndedAtReport{"calls return", "velk ended the call at a report"};

const std::vector<Case> &cases() {
    static const std::vector<Case> kCases = {
        {VELK_METERED_MODULE, "10", {}, true},
        {VELK_UNMETERED_MODULE, "10", {}, false},
        {"crash", "10", {{"calls return", "its process was killed by SIGSEGV"}}},
        {"fork_spin",
         "10",
         {{"threads and processes", "1 child process outlived the call"}, kTextKept}},
        {"setsid_spin",
         "10",
         {{"threads and processes", "1 child process outlived the call"}, kTextKept}},
        {"pause_forever",
         "0.5",
         {{"calls return", "it did not return within 0.5 s"},
          {"threads and processes", "processes the module started were left"}}},
        {"endless_malloc",
         "10",
         {{"calls return", "more memory than the limit of 67108864 bytes"}}},
        {"report_length",
         "10",
         {{"reports", "report 1 holds 19 values for the 20 variables"}, kEndedAtReport}},
        {"huge_report",
         "10",
         {{"reports", "report 1 holds 1099511627776 values for the 20 variables"}, kEndedAtReport}},
        {"report_loop", "10", {{"reports", "more than 65536 reports"}, kEndedAtReport}},
        {"descriptor_junk",
         "10",
         {{"calls return", "bytes of reports and messages to velk, the bound for this challenge"}}},
        {"negative_fuel", "10", {{"metering", "the call returned with -5 fuel left"}, kTextKept}},
        {"long_message",
         "10",
         {{"error objects", "bytes long, more than the 4096 velk keeps"}, kTextKept}},
        {"report_bytes",
         "10",
         {{"reports", "report 1 gives variable 1 the value 2, where a value is 0 or 1"},
          kTextKept}},
        {"null_message",
         "10",
         {{"error objects", "the error object returned gave a null message"}, kTextKept}},
        {"escaped_message",
         "10",
         {{"error objects", "the error's message is not UTF-8: \"bad \\xff\\xfe bytes \\x1b[2J"},
          kTextKept}},
        {"exiting_constructor",
         "10",
         // The status is exit()'s, or a sanitizer's own where it reports at exit.
         {{"help", "ended the process as it was loaded or gave its help, with exit status "},
          {"calls return", "ended with exit status "}}},
        {"looping_help", "0.5", {{"help", "did not end within 0.5 s"}, kTextKept}},
        {"clock_draw", "10", {{"deterministic", "two fresh processes differ in reports"}}},
        {"leak",
         "10",
         {{"memory released",
           "64 bytes taken through the allocation entry points were not released"}}},
        {"stdout_print",
         "10",
         {{"standard output", "the module wrote \"solving\\x0a\" on standard output"}}},
        // ThreadSanitizer's own thread comes with the module's.
        {"thread_left", "10", {{"threads and processes", "outlived the call"}}},
        {"ignores_budget",
         "10",
         {{"fuel exhaustion", "(the fuel it used less one), the call returned"}},
         true},
    };
    return kCases;
}

// What this build cannot show: the emulator of a cross build passes
// neither the subreaper request nor an address-space bound on to the
// kernel, and a sanitizer build sets no such bound.
bool shown_here(const std::string &module) {
    if (module == "setsid_spin") return !emulated();
    if (module == "endless_malloc") return !emulated() && !sanitized();
    return true;
}

TEST(VelkCheckModule, ShippedModulesPassAndEachFaultFailsItsOwnCheck) {
    ScratchDirectory scratch;
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.module);
        if (!shown_here(c.module)) continue;
        bool hostile = std::string(c.module).find('/') == std::string::npos;
        std::string module = hostile ? module_copy(scratch, c.module) : c.module;
        VelkRun run = run_velk({"check-module", module, "--json", "--timeout", c.timeout,
                                "--memory-limit", "64M", "--jobs", "4"});
        EXPECT_EQ(run.exit_status, c.failing.empty() ? 0 : 8) << run.err;
        json result = json::parse(run.out, nullptr, false);
        ASSERT_TRUE(result.is_object()) << run.out << run.err;
        EXPECT_EQ(result["passed"], c.failing.empty());
        EXPECT_EQ(result["metered"], c.metered);

        std::set<std::string> failed, expected;
        std::map<std::string, std::string> why;
        for (const json &check : result["checks"]) {
            why[check["check"]] = check["why"];
            if (check["result"] == "fail") failed.insert(check["check"].get<std::string>());
        }
        for (const Failing &failing : c.failing) {
            expected.insert(failing.check);
            EXPECT_NE(why[failing.check].find(failing.words), std::string::npos)
                << failing.check << ": " << why[failing.check];
        }
        EXPECT_EQ(failed, expected) << run.out;
        // An unmetered module is told so, and its fuel checks are skipped.
        if (!c.metered && c.failing.empty())
            EXPECT_NE(why["metering"].find("it is unmetered"), std::string::npos)
                << why["metering"];
        if (hostile) expect_no_survivors(module);
    }
}

TEST(VelkCheckModule, SaysEachCheckOnOneLineAndRefusesAMissingModule) {
    VelkRun run = run_velk({"check-module", VELK_UNMETERED_MODULE});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    std::vector<std::string> said = lines(run.out);
    ASSERT_EQ(said.size(), 13u) << run.out;
    for (size_t i = 0; i < 12; ++i)
        EXPECT_TRUE(said[i].rfind("pass  ", 0) == 0 || said[i].rfind("skip  ", 0) == 0) << said[i];
    EXPECT_EQ(said[10].rfind("skip  metering               the module charged no fuel", 0), 0u)
        << said[10];
    EXPECT_EQ(said[12], std::string(VELK_UNMETERED_MODULE) + ": 10 passed, 0 failed, 2 skipped");

    VelkRun missing = run_velk({"check-module", "/no/such/module.so"});
    EXPECT_EQ(missing.exit_status, 3) << missing.err;
    EXPECT_EQ(lines(missing.err).size(), 1u) << missing.err;
    EXPECT_EQ(missing.out, "");
}

}  // namespace
}  // namespace velk::testing
