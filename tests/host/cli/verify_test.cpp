// velk verify: accepts what velk solve reported, in each form it writes, and
// rejects a changed assignment naming the clause that fails.
#include <gtest/gtest.h>

#include <sstream>

#include "host/campaigns/generate.h"
#include "host/formats/dimacs_writer.h"
#include "host/formats/seed_text.h"
#include "host/formats/solution_text.h"
#include "host/formats/track_text.h"
#include "host/run_velk.h"

namespace velk::testing {
namespace {

constexpr char kTrack[] = "num_variables=20,clause_ratio_permille=4267";
// Sixty-four hex digits, so 32 bytes. Together with kTrack this picks the instance of the first
// test, which has to be one that solve satisfies within its fuel: both solve runs there assert
// exit status 10. After changing either constant, check that this still holds.
constexpr char kSeed[] = "0600000000000000000000000000000000000000000000000000000000000000";

TEST(VelkVerify, AcceptsTheReportedSolutionAndRejectsAChangedOne) {
    ScratchDirectory scratch;
    // The challenge is generated in this process and kept, so that the clause count, the failing
    // clause and its literals expected below are worked out apart from the verify runs they check.
    host::ChallengeValue challenge =
        host::generate_challenge(host::parse_seed_hex(kSeed), host::parse_track(kTrack));
    std::ostringstream dimacs;
    host::write_dimacs(dimacs, challenge);
    std::string cnf = scratch.write("challenge.cnf", dimacs.str());

    std::string solution = scratch.file("solution.txt");
    // One run yields two of the three forms: the file named by --solution and the text on standard
    // output. The JSON form takes a second run with the same fuel.
    VelkRun text = run_velk({"solve", cnf, "--fuel", "1000000000", "--solution", solution});
    ASSERT_EQ(text.exit_status, 10) << text.err;
    VelkRun json = run_velk({"solve", cnf, "--fuel", "1000000000", "--json"});
    ASSERT_EQ(json.exit_status, 10) << json.err;

    // The Solution text form, the competition output and the JSON output.
    for (const std::string &file :
         {solution, scratch.write("solve.out", text.out), scratch.write("solve.json", json.out)}) {
        VelkRun run = run_velk({"verify", cnf, file});
        EXPECT_EQ(run.exit_status, 0) << file << ": " << run.out << run.err;
        // The whole of standard output is compared, so the wording, the clause count and both
        // paths as given on the command line are fixed here.
        EXPECT_EQ(run.out, "verified: " + file + " satisfies all " +
                               std::to_string(challenge.clauses.size()) + " clauses of " + cnf +
                               ".\n");
    }

    // Flipping each variable in turn breaks some clause for at least one of
    // them; the message must name the first clause that fails.
    std::vector<uint8_t> values = host::parse_solution_text(read_text_file(solution), solution);
    bool rejected_one = false;
    for (size_t v = 0; v < values.size(); ++v) {
        // A fresh copy for each variable, so that every file tried differs from the reported
        // solution in exactly one value.
        std::vector<uint8_t> changed = values;
        changed[v] ^= 1;
        int64_t failing = host::first_unsatisfied_clause(challenge, changed);
        std::string file = scratch.write("changed.txt", host::format_solution_text(changed));
        VelkRun run = run_velk({"verify", cnf, file});
        // A flip may leave every clause satisfied by its other literals. The index is then
        // negative, and verify must accept the changed assignment too.
        if (failing < 0) {
            EXPECT_EQ(run.exit_status, 0) << run.out;
            continue;
        }
        rejected_one = true;
        EXPECT_EQ(run.exit_status, 8);
        std::string literals;
        // The literals are joined by single spaces in the clause's own order, without the 0 that
        // ends a clause in DIMACS.
        for (int32_t literal : challenge.clauses[static_cast<size_t>(failing)])
            literals += (literals.empty() ? "" : " ") + std::to_string(literal);
        // The index counts from 0 and the message from 1: index 0 is reported as clause 1.
        EXPECT_EQ(run.out, "not verified: clause " + std::to_string(failing + 1) + " of " +
                               std::to_string(challenge.clauses.size()) + " in " + cnf +
                               " (counting from 1; literals " + literals +
                               ") is not satisfied by " + file + ".\n");
    }
    // Without this the test would pass even if no flip broke a clause, and the rejection message
    // would go unchecked.
    EXPECT_TRUE(rejected_one);
}

TEST(VelkVerify, ValueLinesMayLeaveVariablesOutButNotContradictThemselves) {
    ScratchDirectory scratch;
    // A comment that merely begins "c seed" is a comment: verify needs no seed.
    std::string cnf = scratch.write("c.cnf", "c seed 12345\np cnf 3 2\n1 -2 0\n2 3 0\n");
    // Exit status 0 means verified, 8 a clause left unsatisfied, and 1 input that is refused
    // before any verdict. The expected text is only a part of the message.
    struct Case {
        const char *name;
        std::string solution;
        int exit_status;
        const char *expected;
    };
    // The clauses are (1 or not 2) and (2 or 3). "v 1 3 0" leaves 2 out, yet 1 satisfies the first
    // and 3 the second; "v 1 0" gives the second nothing, so clause 2 fails. "v -1" with "v 2 -3"
    // already fails clause 1. In the JSON case, column 19 is the last character of 1e999 on the
    // second line. A Solution for three variables inflates to 8 + 3 = 11 bytes; one for two takes
    // 10, which is within that limit, so its length is what gets it refused.
    std::vector<Case> cases = {
        {"partial but enough", "s SATISFIABLE\nv 1 3 0\n", 0, "verified:"},
        {"partial and short", "v 1 0\n", 8, "clause 2 of 2"},
        {"both values of a variable", "v 1 -1 3 0\n", 1, "line 1: variable 1 is given both values"},
        {"beyond the challenge", "v 1 2 3 4 0\n", 1,
         "line 1: the literal 4 names a variable beyond the 3 of the instance"},
        {"far beyond the challenge", "v 2147483647 0\n", 1,
         "line 1: the literal 2147483647 names a variable beyond the 3 of the instance"},
        // As batch takes a solver's model: the final 0 left out, every
        // variable given, on one line or several.
        {"every variable, no final 0", "s SATISFIABLE\nv 1 2 3\n", 0, "verified:"},
        {"every variable over lines, no final 0", "v -1\nv 2 -3", 8, "clause 1 of 2"},
        {"UNKNOWN then a model", "s UNKNOWN\nv 1 2 3 0\n", 1,
         "claims no assignment (its status line reads 's UNKNOWN')"},
        {"a line of another kind", "s SATISFIABLE\nV 1 2 3 0\n", 1,
         "line 2: expected a 'c', 's' or 'v' line"},
        {"MiniSat result", "SAT\n1 -2 3 0\n", 0, "verified:"},
        {"MiniSat result that fails", "SAT\n-1 -2 -3 0\n", 8, "clause 2 of 2"},
        {"MiniSat result without an assignment", "UNSAT\n", 1,
         "is a MiniSat result that reads 'UNSAT', so it holds no assignment"},
        {"MiniSat result cut short", "SAT\n1 -2\n", 1,
         "the literals after 'SAT' are not ended by 0"},
        {"JSON number out of range", "{\"reports\": [\"101\"],\n \"fuel_used\": 1e999}", 1,
         "s.txt line 2, column 19: not valid JSON (number overflow parsing '1e999')"},
        {"JSON of something else", "{\"status\": \"satisfied\"}", 1,
         "the forms velk reads are the Solution text, 'v' lines"},
        {"cut short", "v 1 2\n", 1, "not ended by 0 and leave variables out"},
        {"no assignment", "s UNKNOWN\n", 1, "holds no 'v' lines"},
        {"not a solution at all", "hello world", 1,
         "expected a Base64 string of a zlib-compressed binary Solution (Base64: its length 11 is "
         "not a multiple of 4); the forms velk reads are the Solution text, 'v' lines of a "
         "solver's output, a MiniSat result file"},
        // It would inflate to 2^20 + 8 bytes; reading stops at the challenge's 3.
        {"Solution far beyond the challenge",
         host::format_solution_text(std::vector<uint8_t>(1 << 20)), 1,
         "it inflates to more than the 11 bytes of a Solution of the challenge's size"},
        {"Solution of the wrong length", host::format_solution_text({1, 1}), 1,
         "assigns 2 variables but"},
    };
    for (const Case &c : cases) {
        VelkRun run = run_velk({"verify", cnf, scratch.write("s.txt", c.solution)});
        // A refusal must be a single line on standard error, even where the input spans several
        // lines.
        if (c.exit_status == 1) EXPECT_EQ(lines(run.err).size(), 1u) << c.name << ": " << run.err;
        EXPECT_EQ(run.exit_status, c.exit_status) << c.name;
        // Both streams are searched together, so a case need not say whether its text is a verdict
        // or an error.
        EXPECT_NE((run.out + run.err).find(c.expected), std::string::npos)
            << c.name << ": " << run.out << run.err;
    }
}

// A solver's output that says there is no assignment and gives one
// anyway is refused, naming both lines, rather than verified.
TEST(VelkVerify, AnOutputThatContradictsItselfIsRefused) {
    ScratchDirectory scratch;
    // The values 1 2 3 used in every case satisfy both clauses, so verify would accept them on
    // their own; the refusal can come only from the contradiction.
    std::string cnf = scratch.write("c.cnf", "p cnf 3 2\n1 -2 0\n2 3 0\n");
    struct Case {
        const char *name;
        const char *output;
        const char *message;
    } cases[] = {
        {"values after UNSATISFIABLE", "c a solver\ns UNSATISFIABLE\nv 1 2 3 0\n",
         "contradicts itself: line 2 reads 's UNSATISFIABLE', and line 3 gives values"},
        {"UNSATISFIABLE after values", "v 1 2 3 0\ns UNSATISFIABLE\n",
         "line 2 reads 's UNSATISFIABLE', and line 1 gives values"},
        {"two verdicts", "s SATISFIABLE\nv 1 2 3 0\ns UNSATISFIABLE\n",
         "line 1 reads 's SATISFIABLE', and line 3 reads 's UNSATISFIABLE'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VelkRun run = run_velk({"verify", cnf, scratch.write("out.txt", c.output)});
        EXPECT_EQ(run.exit_status, 1) << run.out << run.err;
        // Nothing may reach standard output, where a reader could take it for a verdict; the
        // reason goes to standard error.
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace velk::testing
