// External solvers, instance files and surroundings that would have velk
// run what it should not, or stop a campaign for one run's doing: each
// through velk batch, with what velk must give.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <string>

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
    // Words of velk's standard error.
    std::string says;
};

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
         {{"satisfied", 2}},
         "pairs           2 of 2 finished"},
        {"a bare program name with PATH empty, the program in the current folder",
         {"a.cnf"},
         "right_model.sh {file}",
         {{"PATH", ""}},
         2,
         {},
         "velk: the solver program right_model.sh is a bare name and PATH is empty: give it as a "
         "path (./right_model.sh or /usr/bin/right_model.sh).\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (emulated() && !c.environment.empty()) continue;
        ScratchDirectory scratch;
        for (const std::string &name : c.instances) scratch.write(name, kFixture);
        std::string fake = scratch.file("right_model.sh");
        std::filesystem::copy_file(kFakes + "/right_model.sh", fake);
        RunOptions options;
        options.environment = c.environment;
        options.working_directory = scratch.file("");
        VelkRun run =
            run_velk({"batch", "--solver-command", c.command, "*.cnf", "--seeds", "0..1"}, options);
        EXPECT_EQ(run.exit_status, c.exit_status) << run.err;
        EXPECT_EQ(statuses(run.out), c.statuses) << run.out;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(scratch.file("PWNED"))) << "the file name ran";
    }
}

}  // namespace
}  // namespace velk::testing
