// Bad input never leaves a partial or stray output file: whatever the fault
// (a malformed DIMACS, JSON, Track or seed, a bad command-line value), velk
// exits 1 (2 for an unwritable output path) with one line on standard error,
// writes nothing to standard output, creates no solution file, leaves an
// earlier one as it was, and leaves no temporary file behind.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/run_velk.h"

namespace velk::testing {
namespace {

struct Case {
    const char *name;
    std::string challenge;           // file content; empty: none given
    std::vector<std::string> extra;  // further arguments
    const char *expected;            // words of the one error line
};

TEST(VelkOutputFiles, BadInputWritesNoSolutionFile) {
    const std::string seed(64, '0');
    const std::string good_cnf = "p cnf 3 2\n1 -2 0\n2 3 0\n";
    std::vector<Case> cases = {
        {"DIMACS literal beyond the header", "p cnf 2 1\n1 3 0\n", {}, "line 2"},
        {"DIMACS clause count short", "p cnf 3 2\n1 0\n", {}, "announces 2 clauses"},
        {"DIMACS binary garbage", std::string("\x00\x01\xff p", 5), {}, "challenge.in"},
        {"JSON literal beyond 32 bits",
         "{\"seed\": \"" + seed + "\", \"num_variables\": 1, \"clauses\": [[4294967296]]}",
         {},
         "not a signed 32-bit integer"},
        {"JSON number beyond double",
         "{\"seed\": \"" + seed + "\", \"num_variables\": 1e400}",
         {},
         "not valid JSON"},
        {"JSON truncated", "{\"seed\": \"" + seed, {}, "not valid JSON"},
        {"seed option", good_cnf, {"--seed", "xyz"}, "--seed"},
        {"fuel option", good_cnf, {"--fuel", "12abc"}, "--fuel"},
        {"track option", "", {"--track", "num_variables=3,num_variables=4"}, "given twice"},
        {"track overflow",
         "",
         {"--track", "num_variables=1,clause_ratio_permille=4294967296"},
         "clause_ratio_permille"},
    };
    ScratchDirectory scratch;
    const std::string solution = scratch.file("solution.txt");
    for (bool earlier_file : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (earlier_file ? ", over an earlier file" : ""));
            if (earlier_file)
                scratch.write("solution.txt", "earlier\n");
            else
                std::filesystem::remove(solution);
            std::vector<std::string> args = {"solve"};
            if (!c.challenge.empty()) args.push_back(scratch.write("challenge.in", c.challenge));
            args.insert(args.end(), c.extra.begin(), c.extra.end());
            args.insert(args.end(), {"--solution", solution});

            VelkRun run = run_velk(args);
            EXPECT_EQ(run.exit_status, 1);
            EXPECT_EQ(run.out, "");
            std::vector<std::string> err = lines(run.err);
            ASSERT_EQ(err.size(), 1u) << run.err;
            EXPECT_NE(err[0].find(c.expected), std::string::npos) << err[0];
            if (earlier_file)
                EXPECT_EQ(read_text_file(solution), "earlier\n");
            else
                EXPECT_FALSE(std::filesystem::exists(solution));
        }
    }
    // Nothing but what the cases wrote themselves.
    for (const auto &entry : std::filesystem::directory_iterator(scratch.file("")))
        EXPECT_TRUE(entry.path().filename() == "solution.txt" ||
                    entry.path().filename() == "challenge.in")
            << "stray file " << entry.path();
}

TEST(VelkOutputFiles, AnUnwritableSolutionPathIsOneErrorNamingIt) {
    ScratchDirectory scratch;
    std::string cnf = scratch.write("c.cnf", "p cnf 2 1\n1 2 0\n");
    std::string path = scratch.file("no-such-folder/solution.txt");
    VelkRun run = run_velk({"solve", cnf, "--fuel", "100000000", "--solution", path});
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.out, "") << "refused before the solve";
    std::vector<std::string> err = lines(run.err);
    ASSERT_EQ(err.size(), 1u) << run.err;
    EXPECT_NE(err[0].find(path), std::string::npos) << err[0];
    EXPECT_FALSE(std::filesystem::exists(scratch.file("no-such-folder")));
}

}  // namespace
}  // namespace velk::testing
