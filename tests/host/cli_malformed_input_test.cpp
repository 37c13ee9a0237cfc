// Bad input and bad arguments: one clear line on standard error naming the
// input and the fault, exit status 1 (bad input), nothing on standard output.
#include <gtest/gtest.h>

#include "host/run_velk.h"

namespace velk::testing {
namespace {

// Runs velk on faulty files, arguments and modules and checks that each failure ends in one error
// line. The tests are tables: a row holds the input and a piece of the expected message, and
// expect_one_clear_error checks the finished run against it. Challenge files go through both solve
// and verify, which must report the same fault. Bad files and arguments must end with status 1, a
// module that cannot be loaded with status 3.
struct BadInput {
    const char *name;
    std::string content;
    // Words the message must hold (after the file's name).
    const char *expected;
};

// Matches a substring of the message, so rows need not spell out the scratch path. The name only
// labels failures, telling which row of a table went wrong.
void expect_one_clear_error(const VelkRun &run, const std::string &expected,
                            const std::string &name, int exit_status = 1) {
    EXPECT_EQ(run.exit_status, exit_status) << name;
    EXPECT_EQ(run.out, "") << name;
    std::vector<std::string> err = lines(run.err);
    // Guards the err[0] below, which would be out of range if nothing was printed. A failed ASSERT
    // returns from this helper only, so the caller's loop still goes on to its next row.
    ASSERT_EQ(err.size(), 1u) << name << ": " << run.err;
    EXPECT_NE(err[0].find(expected), std::string::npos) << name << ": " << err[0];
}

TEST(VelkMalformedInput, EachKindOfBadChallengeFileNamesTheFileAndTheFault) {
    const std::string gzip_magic("\x1f\x8b", 2);
    // The length is given because the sixth byte is zero: built from the bare literal, the string
    // would end there and hold five bytes.
    const std::string xz_magic("\xfd\x37\x7a\x58\x5a\x00", 6);
    std::vector<BadInput> cases = {
        {"empty", "", "challenge: the file is empty"},
        {"no header", "c only a comment\n1 2 0\n",
         "line 2: a clause comes before the 'p cnf' header"},
        {"header without counts", "p cnf 3\n1 0\n",
         "line 1: the header must read 'p cnf VARIABLES CLAUSES'"},
        {"header of another format", "p dnf 3 1\n1 0\n", "line 1: the header must read"},
        {"negative variable count", "p cnf -3 1\n1 0\n", "line 1: the variable count '-3' is not"},
        {"second header", "p cnf 3 1\np cnf 3 1\n1 0\n", "line 2: a second 'p cnf' header"},
        {"literal beyond the variables", "p cnf 3 2\n1 2 0\nc\n-4 1 0\n",
         "line 4: the literal -4 names a variable beyond the 3 of the header"},
        {"variable count beyond the largest", "p cnf 4294967296 1\n4294967296 0\n",
         "line 1: the variable count 4294967296 is beyond the most a challenge may have, "
         "2147483646"},
        {"word that is no literal", "p cnf 3 1\n1 two 0\n",
         "line 2: 'two' is neither an integer literal"},
        {"fewer clauses than announced", "p cnf 3 3\n1 0\n2 0\n",
         "line 1: the header announces 3 clauses but the file holds 2"},
        {"more clauses than announced", "p cnf 3 1\n1 0\n2 0\n",
         "line 3: more clauses than the 1 the header announces"},
        {"unterminated last clause", "p cnf 3 1\n1 2\n",
         "line 2: the last clause is not ended by 0"},
        {"bad seed line", "c seed 12ab\np cnf 1 1\n1 0\n",
         "line 1: the seed '12ab' is not 64 hexadecimal digits"},
        {"damaged gzip", gzip_magic + "not deflate data", "the gzip stream is damaged"},
        {"truncated xz", xz_magic + "\x00\x04", "the xz stream is damaged"},
        {"JSON that does not parse", "{\"seed\": ", "not valid JSON"},
        {"JSON with an unknown field",
         "{\"seed\": \"00\", \"num_variables\": 1, \"clauses\": [], \"x\": 1}",
         "unknown field 'x'"},
        // Caught by velk, not left to the module to refuse.
        {"JSON literal beyond the variables",
         "{\"seed\": \"" + std::string(64, '0') +
             "\", \"num_variables\": 3, \"clauses\": [[1, -2, 4]]}",
         "literal 2 of clause 0, 4, names no variable of the 3"},
        {"JSON literal zero",
         "{\"seed\": \"" + std::string(64, '0') +
             "\", \"num_variables\": 3, \"clauses\": [[1, 0, 3]]}",
         "literal 1 of clause 0, 0, names no variable"},
    };
    ScratchDirectory scratch;
    for (const BadInput &c : cases) {
        // The name has no extension and is the same for each row, so only the content can tell
        // DIMACS, gzip, xz and JSON apart. The row for the empty file also expects this name in
        // its message.
        std::string file = scratch.write("challenge", c.content);
        expect_one_clear_error(run_velk({"solve", file}), c.expected, c.name);
        // verify reads challenges the same way.
        std::string solution = scratch.write("solution", "v 1 0\n");
        // The solution is well formed, so the one error line has to come from the challenge.
        expect_one_clear_error(run_velk({"verify", file, solution}), c.expected,
                               std::string("verify, ") + c.name);
    }
}

TEST(VelkMalformedInput, BadArgumentsGiveOneLineAndExitOne) {
    ScratchDirectory scratch;
    // Both challenge files are valid, so a failure in the rows that use them comes from the
    // arguments. The JSON one holds its own seed, which is what makes a --seed beside it an error.
    std::string cnf = scratch.write("ok.cnf", "p cnf 2 1\n1 2 0\n");
    std::string json =
        scratch.write("ok.json", "{\"seed\": \"" + std::string(64, '0') +
                                     "\", \"num_variables\": 2, \"clauses\": [[1, 2]]}");
    struct Case {
        const char *name;
        std::vector<std::string> args;
        const char *expected;
    };
    // Two rows turn on arithmetic. Shard 4/3 asks for part 4 of 3. A prefix of 62 digits leaves
    // two of the 64 for the seed number, and two hexadecimal digits reach 255 at most, so the
    // range 250..300 starts within bounds but ends beyond them.
    std::vector<Case> cases = {
        {"no challenge", {"solve"}, "no challenge given"},
        {"missing file", {"solve", scratch.file("absent.cnf")}, "cannot open"},
        {"file and track",
         {"solve", cnf, "--track", "num_variables=5,clause_ratio_permille=4000"},
         "not both"},
        {"file twice", {"solve", cnf, "--challenge", cnf}, "give the challenge file once"},
        {"short seed",
         {"solve", cnf, "--seed", "abc"},
         "--seed: seed 'abc' is not 64 hexadecimal digits"},
        {"seed for a JSON challenge",
         {"solve", json, "--seed", std::string(64, '1')},
         "carries its own seed"},
        {"bad track", {"solve", "--track", "num_variables=5"}, "track text \"num_variables=5\""},
        {"fuel not a number", {"solve", cnf, "--fuel", "lots"}, "--fuel"},
        {"timeout not positive", {"solve", cnf, "--timeout", "0"}, "--timeout"},
        {"unknown option", {"solve", cnf, "--fast"}, "--fast"},
        {"hyperparameters not an object",
         {"solve", cnf, "--hyperparameters", "[1,2]"},
         "--hyperparameters: the text must be one JSON object (it holds a JSON array)."},
        {"hyperparameters not JSON",
         {"batch", "--track", "num_variables=5,clause_ratio_permille=4000", "--seeds", "0..3",
          "--hyperparameters", "{"},
         "--hyperparameters: the text is not valid JSON"},
        {"backwards seed range",
         {"batch", "--track", "num_variables=5,clause_ratio_permille=4000", "--seeds", "9..3"},
         "seed range '9..3' runs backwards"},
        {"shard beyond its count",
         {"batch", "--track", "num_variables=5,clause_ratio_permille=4000", "--seeds", "0..3",
          "--shard", "4/3"},
         "shard '4/3' must have K between 1 and N"},
        {"seed number too large for the prefix",
         {"batch", "--track", "num_variables=5,clause_ratio_permille=4000", "--seeds", "250..300",
          "--seed-prefix", std::string(62, 'a')},
         "seed number 300 does not fit"},
        {"no subcommand", {}, "subcommand"},
    };
    for (const Case &c : cases) expect_one_clear_error(run_velk(c.args), c.expected, c.name);
}

// A module that cannot be loaded is the module's failure, with a status of its own.
TEST(VelkMalformedInput, ModuleThatCannotBeLoadedGivesOneLineAndTheModuleErrorStatus) {
    ScratchDirectory scratch;
    std::string cnf = scratch.write("ok.cnf", "p cnf 2 1\n1 2 0\n");
    std::string not_a_module = scratch.write("text.so", "not a shared object\n");
    // Covers a path where nothing exists and a file that exists but is no shared object, the
    // latter through both solve and batch. The module path comes last in each list, so args.back()
    // can serve as the row's label.
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"solve", cnf, "--module", scratch.file("none.so")},
          std::vector<std::string>{"solve", cnf, "--module", not_a_module},
          std::vector<std::string>{"batch", "--track", "num_variables=5,clause_ratio_permille=4000",
                                   "--seeds", "0..3", "--module", not_a_module}})
        expect_one_clear_error(run_velk(args), "cannot load module", args.back(), 3);
}

}  // namespace
}  // namespace velk::testing
