// The solver command template: split as a shell splits words, with nothing
// expanded, its placeholders filled per pair, and refused before any run
// when it cannot name the instance.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "host/external/solver_command.h"
#include "host/formats/input_error.h"
#include "host/run_velk.h"

namespace velk::host {
namespace {

using Words = std::vector<std::string>;

TEST(SolverCommand, SplitsAsAShellWithoutExpanding) {
    struct Case {
        std::string text;
        Words words;
    };
    const Case cases[] = {
        {"cadical -q {file}", {"cadical", "-q", "{file}"}},
        {"  a\t{file}\n b  ", {"a", "{file}", "b"}},
        {"s '{file}' 'two words'", {"s", "{file}", "two words"}},
        {"s \"a \\\"b\\\" \\$HOME \\x\" {file}", {"s", "a \"b\" $HOME \\x", "{file}"}},
        {"s a\\ b {file}", {"s", "a b", "{file}"}},
        {"s '' {file}", {"s", "", "{file}"}},
        {"s --seed={seed} -o out{seed} {file}",
         {"s", "--seed={seed}", "-o", "out{seed}", "{file}"}},
        // The shell form that takes the file as an argument of its own.
        {"sh -c 'walksat < \"$1\"' sh {file}", {"sh", "-c", "walksat < \"$1\"", "sh", "{file}"}},
        // Nothing a shell would expand is expanded.
        {"s $HOME ~ *.cnf `id` {file} | x > y",
         {"s", "$HOME", "~", "*.cnf", "`id`", "{file}", "|", "x", ">", "y"}},
        // Braces that are no placeholder are text.
        {"s '{\"a\":1}' {} {file}", {"s", "{\"a\":1}", "{}", "{file}"}},
    };
    for (const Case &c : cases) EXPECT_EQ(parse_solver_command(c.text).words, c.words) << c.text;
}

TEST(SolverCommand, RefusesATemplateThatCannotNameTheInstance) {
    struct Case {
        std::string text;
        std::string says;
    };
    const Case cases[] = {
        {"cadical -q", "does not name the instance"},
        {"   ", "names no program"},
        {"s '{file}", "leaves a ' open"},
        {"s \"{file}", "leaves a \" open"},
        {"s {file} \\", "lone backslash"},
        {"s {instance}", "{instance}, which is no placeholder"},
        {"{file} x", "placeholder in its program"},
        {"s \x1b[2J", "'s \\x1b[2J' does not name the instance"},
        // Inside a word, a file named "$(touch PWNED).cnf" would be code to
        // a shell, and "x -o y.cnf" options to a program.
        {"sh -c 'cat {file} | solver'", "holds {file} inside the word 'cat {file} | solver'"},
        {"s --in={file}", "give {file} as a word of its own, and a shell its argument: sh -c"},
        {"s {file}.cnf", "inside the word '{file}.cnf'"},
    };
    for (const Case &c : cases) {
        try {
            parse_solver_command(c.text);
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const InputError &error) {
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
        }
    }
}

TEST(SolverCommand, FillsThePlaceholdersOfEachPair) {
    SolverCommand command = parse_solver_command("s -i {file} --seed {seed} {file} s{seed}");
    EXPECT_EQ(solver_arguments(command, "dir/a b.cnf", 42),
              (Words{"s", "-i", "dir/a b.cnf", "--seed", "42", "dir/a b.cnf", "s42"}));
    // A path that holds a placeholder's text is not filled again.
    EXPECT_EQ(solver_arguments(command, "{seed}.cnf", 7),
              (Words{"s", "-i", "{seed}.cnf", "--seed", "7", "{seed}.cnf", "s7"}));
    // A file named like an option reaches the program as a path.
    EXPECT_EQ(solver_arguments(command, "-rf.cnf", 1),
              (Words{"s", "-i", "./-rf.cnf", "--seed", "1", "./-rf.cnf", "s1"}));
    EXPECT_EQ(solver_arguments(command, "/abs/-rf.cnf", 1)[2], "/abs/-rf.cnf");
}

TEST(SolverCommand, FindsTheProgramAsExecDoes) {
    testing::ScratchDirectory folder;
    std::string program = folder.write("solver", "#!/bin/sh\n");
    std::string plain = folder.write("not-executable", "");
    std::string path = program.substr(0, program.rfind('/'));
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    EXPECT_EQ(resolve_solver_program("solver", "/nowhere::" + path), program);
    EXPECT_EQ(resolve_solver_program(program, ""), program);
    EXPECT_THROW(resolve_solver_program("not-executable", path), SolverExecError);
    EXPECT_THROW(resolve_solver_program(plain, ""), SolverExecError);
    // An empty PATH names no folder: a bare name is not taken from the
    // current one.
    try {
        resolve_solver_program("solver", "");
        ADD_FAILURE();
    } catch (const SolverExecError &error) {
        EXPECT_STREQ(error.what(),
                     "the solver program solver is a bare name and PATH is empty: give it as a "
                     "path (./solver or /usr/bin/solver).");
    }
    try {
        resolve_solver_program("no-such-solver", "/nowhere");
        ADD_FAILURE();
    } catch (const SolverExecError &error) {
        EXPECT_STREQ(error.what(),
                     "the solver program no-such-solver is not found in any folder of PATH.");
    }
}

}  // namespace
}  // namespace velk::host
