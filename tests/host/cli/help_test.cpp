// velk's help: asked for in any of the usual ways, and in plain words.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "exit_status.h"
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

// The exit-status table in --help: every value the ExitStatus enumeration
// gives a meaning (its switch leaves none out, or the compiler says so) has
// its line, velk's own faults included, and no status has two.
TEST(VelkHelp, ListsEveryExitStatus) {
    VelkRun run = run_velk({"--help"});
    ASSERT_EQ(run.exit_status, 0);
    for (int value = 0; value < 256; ++value) {
        std::string_view meaning = cli::exit_status_meaning(static_cast<cli::ExitStatus>(value));
        if (meaning.empty()) continue;
        // A signal's status is 128 + N, SIGINT's 130.
        std::string number = value == static_cast<int>(cli::ExitStatus::Interrupted)
                                 ? std::string("128+N")
                                 : std::to_string(value);
        std::string line = "\n" + std::string(number.size() < 4 ? 4 - number.size() : 0, ' ') +
                           number + (number.size() < 5 ? "   " : " ") +
                           std::string(meaning.substr(0, meaning.find('\n'))) + "\n";
        size_t at = run.out.find(line);
        EXPECT_NE(at, std::string::npos) << "exit status " << value << " in " << run.out;
        EXPECT_EQ(run.out.find(line, at + 1), std::string::npos) << "exit status " << value;
    }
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
