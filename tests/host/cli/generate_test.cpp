// velk generate --model uniform as a user runs it: a planted instance and
// its model beside it, which velk verify accepts; the options of one model
// refused with the other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/run_velk.h"

namespace velk::testing {
namespace {

// The first half writes to a file with --planted and hands the result to verify; the second drops
// both --planted and --output, so the instance has to arrive on standard output.
TEST(VelkGenerate, APlantedUniformInstanceComesWithAModelVerifyAccepts) {
    ScratchDirectory scratch;
    std::string cnf = scratch.file("p.cnf");
    // 60 variables at ratio 4.26 give 255.6 clauses, which the header expected below shows rounded
    // to 256.
    VelkRun run = run_velk({"generate", "--model", "uniform", "--vars", "60", "--ratio", "4.26",
                            "--seed", "5", "--planted", "--output", cnf});
    // Stops the test here on failure, since the steps after it read the files this run should have
    // written.
    ASSERT_EQ(run.exit_status, 0) << run.err;
    std::string text = read_text_file(cnf);
    // The search string spans a line break, so the expected-sat comment must stand directly above
    // the header.
    EXPECT_NE(text.find("c expected: sat\np cnf 60 256\n"), std::string::npos) << text;
    // The model's path is the --output path with .model appended.
    VelkRun verified = run_velk({"verify", cnf, cnf + ".model"});
    EXPECT_EQ(verified.exit_status, 0) << verified.out << verified.err;

    // To standard output, and again the same for the same seed.
    std::vector<std::string> args = {"generate", "--model", "uniform", "--vars", "60",
                                     "--ratio",  "4.26",    "--seed",  "5"};
    VelkRun first = run_velk(args), second = run_velk(args);
    EXPECT_EQ(first.exit_status, 0) << first.err;
    EXPECT_NE(first.out.find("p cnf 60 256\n"), std::string::npos);
    // Compares the whole output, so anything that varies between runs, such as a time, would fail
    // here.
    EXPECT_EQ(first.out, second.out);
}

TEST(VelkGenerate, EachModelRefusesTheOthersOptions) {
    // The cases without --model expect messages about challenge, which pins it as the default
    // model.
    struct Case {
        std::vector<std::string> args;
        const char *message;
    } cases[] = {
        {{"--model", "uniform", "--vars", "10", "--ratio", "4", "--planted"},
         "--planted writes the model beside the instance: give --output FILE"},
        {{"--model", "uniform", "--vars", "10"}, "needs --vars N and --ratio R"},
        {{"--model", "uniform", "--vars", "10", "--ratio", "4", "--format", "json"},
         "writes DIMACS only"},
        {{"--model", "uniform", "--vars", "10", "--ratio", "4", "--seed", "-1"},
         "--seed: for --model uniform a whole number"},
        {{"--model", "uniform", "--vars", "10", "--ratio", "4", "--track",
          "num_variables=3,clause_ratio_permille=1000"},
         "--track is for --model challenge only"},
        {{"--vars", "10"}, "--model challenge needs --track"},
        {{"--track", "num_variables=3,clause_ratio_permille=1000", "--ratio", "4"},
         "are for --model uniform"},
        {{"--model", "other"}, "--model must be challenge or uniform"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = {"generate"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        VelkRun run = run_velk(args);
        EXPECT_EQ(run.exit_status, 1) << c.message;
        // A substring search, so a case may quote only the telling part of its message.
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace velk::testing
