// A solver's output read in pieces as it arrives: the status line and the
// model of its value lines, every fault of them named, the text bounded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/external/external_outcome.h"
#include "host/formats/competition_output.h"

namespace velk::host {
namespace {

// Short names for the expected models below. U is the value of a variable that no value line
// names.
constexpr Value T = Value::True, F = Value::False, U = Value::Unassigned;

// Read whole, then one byte at a time: the two must agree.
CompetitionAnswer read_output(const std::string &text, uint64_t variables,
                              uint64_t limit = 1 << 20) {
    // Both readers get the same variable count and byte bound, so a difference between their
    // answers can only come from how the text was cut.
    CompetitionOutputReader whole(variables, limit), bytewise(variables, limit);
    whole.feed(text);
    whole.finish();
    // Each view covers the loop's own c, which is gone after the iteration. A reader that kept the
    // view instead of the byte would lose words that span several calls.
    for (char c : text) bytewise.feed(std::string_view(&c, 1));
    bytewise.finish();
    // The two answers are compared in these three fields only. Foreign lines, conflicting or
    // unreadable status and the other fields come from the whole reading alone.
    EXPECT_EQ(whole.answer().values, bytewise.answer().values) << text;
    EXPECT_EQ(whole.answer().value_fault, bytewise.answer().value_fault) << text;
    EXPECT_EQ(whole.answer().status, bytewise.answer().status) << text;
    return whole.answer();
}

TEST(CompetitionOutput, ReadsTheStatusAndTheModel) {
    // The 9 stands in a comment, so it is not taken for a variable beyond the 4. The last line has
    // no newline, so it is finish() that completes it.
    CompetitionAnswer answer = read_output("c comment v 9\n\ns SATISFIABLE \nv 1 -2\nv  4\t0", 4);
    EXPECT_EQ(answer.status, ClaimedStatus::Satisfiable);
    EXPECT_TRUE(answer.has_values && answer.values_ended);
    // 1 gives T, -2 gives F, 3 is never named and stays U, and 4 gives T although it comes on a
    // second value line.
    EXPECT_EQ(answer.values, (std::vector<Value>{T, F, U, T}));
    EXPECT_FALSE(answer.value_fault);
    EXPECT_EQ(answer.foreign_lines, 0u);

    EXPECT_EQ(read_output("s UNSATISFIABLE\n", 3).status, ClaimedStatus::Unsatisfiable);
    EXPECT_EQ(read_output("s UNKNOWN\n", 3).status, ClaimedStatus::Unknown);
    EXPECT_FALSE(read_output("c nothing\n", 3).status);
    // Three lines, but a count of 2: a lone 'v' is a value line without literals, while a status
    // word without its 's' and a word that merely begins with v are foreign.
    EXPECT_EQ(read_output("SATISFIABLE\nv\nvalue 1\n", 3).foreign_lines, 2u);
    EXPECT_TRUE(read_output("s SATISFIABLE\ns UNSATISFIABLE\n", 3).conflicting_status);
    EXPECT_EQ(read_output("s satisfiable\n", 3).unreadable_status, "satisfiable");
}

TEST(CompetitionOutput, NamesTheFirstFaultOfTheValueLines) {
    struct Case {
        std::string text;
        std::string fault;
    };
    const Case cases[] = {
        {"v 1 x 0\n", "line 1: 'x' is not a literal"},
        {"c\nv 1 -4 0\n", "line 2: the literal -4 names a variable beyond the 3 of the instance"},
        {"v 1 2 -1 0\n", "line 1: variable 1 is given both values"},
        {"v 1 0\nv 2 0\n", "line 2: a literal follows the final 0 of the model"},
        {"v 99999999999999999999999999 0\n",
         "line 1: '999999999999999999999999...' is not a literal"},
        {"v 1 \x01\n", "line 1: '\\x01' is not a literal"},
    };
    for (const Case &c : cases) EXPECT_EQ(read_output(c.text, 3).value_fault, c.fault) << c.text;
}

TEST(CompetitionOutput, StopsAtItsBound) {
    CompetitionOutputReader reader(3, 10);
    // These are 9 bytes, one under the bound of 10.
    EXPECT_TRUE(reader.feed("s UNKNOWN"));
    // Only the newline still fits. It completes the status line, and the value line after it is
    // dropped.
    EXPECT_FALSE(reader.feed("\nv 1 2 3 0\n"));
    EXPECT_FALSE(reader.feed("more"));
    reader.finish();
    EXPECT_TRUE(reader.answer().cut);
    // The refused pieces add nothing to the count, and the status read before the cut remains.
    EXPECT_EQ(reader.answer().bytes, 10u);
    EXPECT_EQ(reader.answer().status, ClaimedStatus::Unknown);
}

// The instance (1 -2) (2 3): 1 -2 3 satisfies it, 1 -2 -3 fails clause 2.
ChallengeValue fixture() {
    ChallengeValue challenge;
    // This has to match the 3 variables with which EveryClaimIsJudged reads each output, because
    // the model is judged against these clauses.
    challenge.num_variables = 3;
    challenge.clauses = {{1, -2}, {2, 3}};
    return challenge;
}

// Builds the wait status of a normal exit, which holds the exit code in its second byte:
// exited(10) is 0x0a00. The low bits stay zero, since a signal number there would mean that the
// process was killed.
ExternalEnd exited(int code) {
    ExternalEnd end;
    end.wait_status = code << 8;
    return end;
}

TEST(ExternalOutcome, EveryClaimIsJudged) {
    struct Case {
        std::string output;
        ExternalEnd end;
        SolveStatus status;
        std::string error;
    };
    ExternalEnd segfault;
    segfault.wait_status = SIGSEGV;
    // Here and in cut, the flag is set on an end that otherwise looks normal. With a correct model
    // in the output, the cases show that the flag outweighs the claim.
    ExternalEnd timed_out = exited(10);
    timed_out.timed_out = true;
    ExternalEnd cut = exited(0);
    cut.output_cut = true;
    // Exit status 10 claims satisfiability and 20 unsatisfiability, with or without a status line,
    // but a status line that is present must agree with them. Exit status 0 leaves the claim to
    // the status line. A satisfiability claim holds only if the model satisfies each clause: 'v 1
    // -2 0' leaves 3 unassigned, so clause 2 (2 3) has no true literal and the answer is Wrong.
    // The 25 bytes of the last case are the 14 of its status line and the 11 of its value line,
    // newlines included.
    const Case cases[] = {
        {"s SATISFIABLE\nv 1 -2 3 0\n", exited(10), SolveStatus::Satisfied, ""},
        {"s SATISFIABLE\nv 1 -2 3 0\n", exited(0), SolveStatus::Satisfied, ""},
        {"v 1 -2 3 0\n", exited(10), SolveStatus::Satisfied, ""},
        {"s SATISFIABLE\nv 1 -2 -3 0\n", exited(10), SolveStatus::Wrong,
         "clause 2 of 2 in x.cnf (counting from 1; literals 2 3) is not satisfied by its model."},
        {"s SATISFIABLE\nv 1 -2 0\n", exited(10), SolveStatus::Wrong,
         "clause 2 of 2 in x.cnf (counting from 1; literals 2 3) is not satisfied by its model."},
        {"s SATISFIABLE\n", exited(10), SolveStatus::Wrong,
         "it claims satisfiability but prints no model ('v' lines)"},
        {"", exited(10), SolveStatus::Wrong,
         "it claims satisfiability but prints no model ('v' lines)"},
        // The final 0 left out: the model is judged as it stands.
        {"s SATISFIABLE\nv 1 -2 3\n", exited(10), SolveStatus::Satisfied, ""},
        {"s SATISFIABLE\nv 1 -2 7 0\n", exited(10), SolveStatus::Wrong,
         "its model is unreadable: line 2: the literal 7 names a variable beyond the 3 of the "
         "instance"},
        {"s UNSATISFIABLE\n", exited(20), SolveStatus::Unsatisfiable, ""},
        {"", exited(20), SolveStatus::Unsatisfiable, ""},
        {"s UNSATISFIABLE\nv 1 -2 3 0\n", exited(20), SolveStatus::Wrong,
         "it claims unsatisfiability and prints a model ('v' lines)"},
        {"s SATISFIABLE\nv 1 -2 3 0\n", exited(20), SolveStatus::Wrong,
         "its status line reads 's SATISFIABLE' but its exit status is 20"},
        {"s UNKNOWN\n", exited(10), SolveStatus::Wrong,
         "its status line reads 's UNKNOWN' but its exit status is 10"},
        {"s SATISFIABLE\ns UNSATISFIABLE\n", exited(0), SolveStatus::Wrong,
         "its status lines contradict each other"},
        {"s UNKNOWN\n", exited(0), SolveStatus::Unknown, ""},
        {"s UNKNOWN\n", exited(1), SolveStatus::Unknown, ""},
        {"", exited(0), SolveStatus::Unknown, ""},
        {"hello\n", exited(0), SolveStatus::Unknown, ""},
        {"", exited(3), SolveStatus::Error, "it exited with status 3 without a status line"},
        {"s MAYBE\n", exited(0), SolveStatus::Error,
         "its status line 's MAYBE' is none of SATISFIABLE, UNSATISFIABLE and UNKNOWN"},
        {"s SATISFIABLE\n", segfault, SolveStatus::Signal, ""},
        {"s SATISFIABLE\nv 1 -2 3 0\n", timed_out, SolveStatus::Timeout, ""},
        {"s SATISFIABLE\nv 1 -2 3 0\n", cut, SolveStatus::Error,
         "its standard output reached 25 bytes, the bound of a run; velk cut it there and ended "
         "the run"},
    };
    for (const Case &c : cases) {
        ExternalOutcome outcome =
            classify_external_outcome(c.end, read_output(c.output, 3), fixture(), "x.cnf");
        // Compared by name, so that a failure prints words.
        EXPECT_EQ(status_name(outcome.status), status_name(c.status)) << c.output;
        // An absent error and an empty one look alike here, so "" in the table also stands for no
        // error.
        EXPECT_EQ(outcome.error.value_or(""), c.error) << c.output;
    }
}

}  // namespace
}  // namespace velk::host
