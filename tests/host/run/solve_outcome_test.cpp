// The child's records read back as written, and how an ending is told from
// what the child left, with the fuel used at the extremes of the budget.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <limits>

#include "host/run/solve_outcome.h"
#include "host/run/solve_records.h"

namespace velk::host {
namespace {

// What a RecordWriter writes to a pipe.
template <class Write>
std::string written(Write write) {
    // Writing and reading happen in turn on one thread, so the whole stream has to fit in the
    // pipe's buffer: a longer one would block `write` forever, with nobody reading yet.
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    write(RecordWriter(fds[1]));
    // The read loop ends when read returns 0, which a pipe gives only once its write end is
    // closed.
    close(fds[1]);
    std::string bytes;
    char buffer[4096];
    for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<size_t>(got));
    close(fds[0]);
    return bytes;
}

// The figures differ from each other, so a field read back from the wrong position shows. The
// first is the remaining fuel, the last the peak memory; kAfter starts below zero to check that
// the sign survives.
const MeteringFigures kBefore{1000, 1, 2, 3, 4};
const MeteringFigures kAfter{-5, 6, 7, 8, 9};

TEST(SolveRecords, ReadBackAsWrittenUpToARecordCutShort) {
    std::string stream = written([](const RecordWriter &writer) {
        writer.figures(RecordTag::Before, kBefore);
        uint8_t report[] = {0, 1, 1};
        writer.write(RecordTag::Report, report, sizeof report);
        writer.message(RecordTag::Error, "the module failed");
        writer.figures(RecordTag::After, kAfter, 0.25);
        writer.memory_refused(4096, 8);
    });
    ChildRecords records = read_records(stream);
    // An assertion rather than an expectation, because the lines below dereference both optionals.
    ASSERT_TRUE(records.before && records.after);
    EXPECT_EQ(records.before->fuel_remaining, 1000);
    EXPECT_EQ(records.after->fuel_remaining, -5);
    EXPECT_EQ(records.after->max_memory_usage, 9);
    ASSERT_EQ(records.reports.size(), 1u);
    EXPECT_EQ(records.reports[0], (std::vector<uint8_t>{0, 1, 1}));
    EXPECT_EQ(records.error, "the module failed");
    EXPECT_EQ(records.call_seconds, 0.25);
    EXPECT_EQ(records.refused_bytes, 4096u);

    // The child's end may cut the last record: what came before stands.
    ChildRecords cut = read_records(std::string_view(stream).substr(0, stream.size() - 3));
    EXPECT_TRUE(cut.after.has_value());
    EXPECT_FALSE(cut.refused_bytes.has_value());
}

TEST(SolveOutcome, FuelUsedAtTheExtremesOfTheBudget) {
    IsolatedOutcome outcome;
    outcome.before = MeteringFigures{std::numeric_limits<int64_t>::max(), 0, 0, 0, 0};
    outcome.after = MeteringFigures{-100, 0, 0, 0, 0};
    // 2^63 - 1 + 100: beyond a signed figure, within an unsigned one.
    EXPECT_EQ(outcome.fuel_used(), uint64_t{9223372036854775907u});
    // 2^63 - 1 minus -2^63 is 2^64 - 1, the largest possible difference, and it just fills the
    // unsigned result.
    outcome.after->fuel_remaining = std::numeric_limits<int64_t>::min();
    EXPECT_EQ(outcome.fuel_used(), std::numeric_limits<uint64_t>::max());
    // Without closing figures there is nothing to subtract, so the answer is empty rather than
    // zero.
    outcome.after.reset();
    EXPECT_FALSE(outcome.fuel_used().has_value());
}

TEST(SolveOutcome, EachEndingIsToldApart) {
    ChallengeValue challenge;
    challenge.num_variables = 1;
    // One clause asking for variable 1 to be true, which the one-byte report {1} in `returned`
    // satisfies.
    challenge.clauses = {{1}};
    std::string returned = written([](const RecordWriter &writer) {
        writer.figures(RecordTag::Before, kBefore);
        uint8_t report[] = {1};
        writer.write(RecordTag::Report, report, 1);
        writer.figures(RecordTag::After, kBefore, 0.1);
    });
    // A refused allocation leaves no After record: the stream stops at the refusal.
    std::string refused = written([](const RecordWriter &writer) {
        writer.figures(RecordTag::Before, kBefore);
        writer.memory_refused(1 << 20, 8);
    });
    std::string failed = written([](const RecordWriter &writer) {
        writer.figures(RecordTag::Before, kBefore);
        writer.message(RecordTag::Error, "panic");
        writer.figures(RecordTag::After, kBefore, 0.1);
    });
    // A wait status holds the exit code in its second byte, so exited(86) is 22016. A bare signal
    // number, as in the SIGSEGV and SIGKILL cases, reads as death by that signal.
    auto exited = [](int status) { return status << 8; };
    auto end_of = [](std::string records, int wait_status, bool timed_out = false,
                     bool interrupted = false, std::string output = "") {
        ChildEnd end;
        end.records = std::move(records);
        end.wait_status = wait_status;
        end.timed_out = timed_out;
        end.interrupted = interrupted;
        end.output = std::move(output);
        return end;
    };
    struct Case {
        const char *name;
        ChildEnd end;
        SolveStatus status;
    };
    // The first 60 bytes of `returned` stand for a child that stopped partway through its records.
    // The two cases with status 87 differ only in the output: without the signature line that
    // status is a plain error. The last case sets the timeout, the interrupt and a memory refusal
    // together to fix which one wins. New cases belong at the end, since the checks after the loop
    // pick entries by index.
    const Case cases[] = {
        {"satisfied", end_of(returned, exited(0)), SolveStatus::Satisfied},
        {"module error", end_of(failed, exited(0)), SolveStatus::Error},
        {"memory limit", end_of(refused, exited(86)), SolveStatus::MemoryLimit},
        {"crash", end_of(returned.substr(0, 60), SIGSEGV), SolveStatus::Signal},
        {"exit without an outcome", end_of(returned.substr(0, 60), exited(1)), SolveStatus::Error},
        {"fuel exhausted",
         end_of(returned.substr(0, 60), exited(87), false, false, "\nRuntime signature: 42\n"),
         SolveStatus::FuelExhausted},
        {"status 87 without the signature line", end_of(returned.substr(0, 60), exited(87)),
         SolveStatus::Error},
        {"timeout", end_of(returned.substr(0, 60), SIGKILL, true), SolveStatus::Timeout},
        {"interrupt beats all", end_of(refused, SIGKILL, true, true), SolveStatus::Interrupted},
    };
    for (const Case &c : cases) {
        IsolatedOutcome outcome = classify_outcome(c.end, challenge);
        EXPECT_EQ(outcome.status, c.status) << c.name;
    }
    // Entry 5 is the fuel exhaustion, whose signature is parsed from the printed line, and entry 3
    // the crash.
    EXPECT_EQ(classify_outcome(cases[5].end, challenge).printed_signature, 42u);
    EXPECT_EQ(classify_outcome(cases[3].end, challenge).signal_number, SIGSEGV);
}

}  // namespace
}  // namespace velk::host
