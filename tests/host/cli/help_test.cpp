// velk's help: asked for in any of the usual ways, and in plain words.
#include <gtest/gtest.h>

#include "host/run_velk.h"

namespace velk::testing {
namespace {

TEST(VelkHelp, HelpAndCommandHelpReadPlainly) {
    struct Case {
        std::vector<std::string> args;
        const char *usage;
    };
    std::vector<Case> cases = {
        {{"--help"}, "Usage: velk [OPTIONS] SUBCOMMAND"},
        {{"help"}, "Usage: velk [OPTIONS] SUBCOMMAND"},
        {{"help", "solve"}, "Usage: velk solve [OPTIONS] [FILE]"},
        {{"solve", "--help"}, "Usage: velk solve [OPTIONS] [FILE]"},
        {{"batch", "--help"}, "Usage: velk batch [OPTIONS]"},
        {{"bench", "--help"}, "Usage: velk bench [OPTIONS]"},
        {{"summarize", "--help"}, "Usage: velk summarize [OPTIONS] [FILE...]"},
        {{"generate", "--help"}, "Usage: velk generate [OPTIONS]"},
        {{"verify", "--help"}, "Usage: velk verify [OPTIONS] CHALLENGE SOLUTION"},
    };
    for (const Case &c : cases) {
        VelkRun run = run_velk(c.args);
        EXPECT_EQ(run.exit_status, 0) << c.args[0];
        EXPECT_NE(run.out.find(c.usage), std::string::npos) << run.out;
        // What the option parser would add of its own.
        for (const char *leftover :
             {"FILE FILE", "FILE TEXT", ":POSITIVE", ":NUMBER", "TEXT:", ":{"})
            EXPECT_EQ(run.out.find(leftover), std::string::npos) << leftover << " in " << run.out;
    }
}

// The exit-status table, in --help as in the README: velk's own faults
// have a status of their own.
TEST(VelkHelp, ListsEveryExitStatus) {
    VelkRun run = run_velk({"--help"});
    for (const char *line :
         {"  10   satisfied", "   1   bad input", "   2   an output", "   7   memory limit",
          "  70   internal error: a fault of velk", " 130   interrupted"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << " in " << run.out;
}

// solve, batch and bench run their solves alike: the same options, added
// by one function.
TEST(VelkHelp, SolveBatchAndBenchShareTheirRunOptions) {
    for (const char *command : {"solve", "batch", "bench"}) {
        VelkRun run = run_velk({command, "--help"});
        for (const char *option :
             {"--module PATH", "--fuel N", "--hyperparameters JSON", "--timeout SECONDS"})
            EXPECT_NE(run.out.find(option), std::string::npos) << command << ": " << option;
    }
}

}  // namespace
}  // namespace velk::testing
