/*
 * Drives the module's entry point at its edges: reading and releasing the hyperparameter text,
 * errors and exceptions from the report callback, the help output, and a fuel budget that runs
 * out. Each solve uses the same small contradiction, so it ends right after its first report and
 * what happens around the solve decides the result. Calls go through the host's `solve`, or
 * through `solve_with` where the callback's reply or the buffer's capacity matters. Live allocator
 * bytes taken before and after a call show whether it released what it was given. Budgets that end
 * the process are tried in forked children.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "harness/forked_child.h"
#include "harness/modules.h"
#include "harness/scripted_call.h"
#include "host/run/allocator.h"
#include "host/run/solve.h"

namespace velk::host {
namespace {

// The same text stands for an unreadable hyperparameter text and for an exception that came
// through the module, so tests tell the two apart by the number of reports.
constexpr char kPanic[] = "Panic occurred calling solve_challenge";

// An empty first clause ends the solve after the all-false report, so every
// successful call here makes exactly one report.
ChallengeValue contradiction() {
    ChallengeValue challenge;
    challenge.num_variables = 3;
    challenge.clauses = {{}, {1, 2}};
    return challenge;
}

// `readable` false means the panic error and no report at all.
struct TextCase {
    const char *name;
    std::string text;
    bool readable;
};

// The innermost {} counts as a level, which is why both loops start at 1: nested(3) gives
// {"k":{"k":{}}}. The cases below use this to put the limit between 127 and 128 levels.
std::string nested(int levels) {
    std::string text;
    for (int i = 1; i < levels; ++i) text += "{\"k\":";
    text += "{}";
    for (int i = 1; i < levels; ++i) text += "}";
    return text;
}

void PrintTo(const TextCase &c, std::ostream *out) { *out << c.name; }

class HyperparameterTextTest : public ::testing::TestWithParam<TextCase> {};

// The text is read before the all-false report is made, so an unreadable one leaves no reports. A
// bad clause, in contrast, is only found after that report.
TEST_P(HyperparameterTextTest, ReadableTextsSolveAndOthersFailBeforeAnyReport) {
    const TextCase &param = GetParam();
    ChallengeValue challenge = contradiction();
    SolveRequest request;
    request.challenge = &challenge;
    request.hyperparameters = param.text;
    request.fuel = testing::kAmpleFuel;

    int64_t live_before = allocator_live_bytes();
    SolveOutcome outcome = solve(testing::metered_module(), request);
    // The text buffer was handed over and released whatever the outcome.
    EXPECT_EQ(allocator_live_bytes(), live_before);
    if (param.readable) {
        EXPECT_FALSE(outcome.error.has_value());
        ASSERT_EQ(outcome.reports.size(), 1u);
        EXPECT_EQ(outcome.reports[0], std::vector<uint8_t>(3, 0));
    } else {
        EXPECT_EQ(outcome.error, std::string(kPanic));
        EXPECT_TRUE(outcome.reports.empty());
    }
}

// The top level has to be an object: [], null, 1 and "a" are valid JSON and still fail. A repeated
// key is accepted, and only whitespace may surround the object.
INSTANTIATE_TEST_SUITE_P(
    Texts, HyperparameterTextTest,
    ::testing::Values(
        TextCase{"empty_object", "{}", true},
        TextCase{"empty_object_in_whitespace", " \t\r\n{}\n ", true},
        TextCase{"repeated_key", " \t{\"a\": 1, \"a\": 2}\r\n", true},
        TextCase{
            "all_value_kinds",
            R"({"n": null, "t": true, "f": false, "x": -1.5e3, "s": "\u00e9\ud83d\ude00", "a": [1, [2], {}], "o": {"k": "v"}})",
            true},
        TextCase{"nesting_127", nested(127), true}, TextCase{"nesting_128", nested(128), false},
        TextCase{"empty", "", false}, TextCase{"spaces_only", "   ", false},
        TextCase{"array", "[]", false}, TextCase{"null", "null", false},
        TextCase{"number", "1", false}, TextCase{"string", "\"a\"", false},
        TextCase{"trailing_letter", "{} x", false}, TextCase{"second_object", "{}{}", false},
        TextCase{"trailing_comma", "{\"a\": 1,}", false},
        TextCase{"form_feed_is_not_whitespace", "\f{}", false},
        TextCase{"invalid_utf8", "{\"\xff\": 1}", false},
        TextCase{"unterminated", "{\"a\": 1", false}),
    [](const auto &info) { return std::string(info.param.name); });

using testing::CallResult;
using testing::Reply;

// Makes one call in which the callback answers with `reply`. Leaving out `text` passes none at
// all, which differs from passing "": the empty text is read and fails. The request keeps a
// pointer to `challenge`, which must outlive the call.
CallResult solve_with(const ChallengeValue &challenge, Reply reply,
                      std::optional<std::string> text = std::nullopt,
                      uint64_t extra_text_capacity = 0) {
    testing::CallRequest request;
    request.challenge = &challenge;
    request.text = std::move(text);
    request.extra_text_capacity = extra_text_capacity;
    request.script.otherwise = reply;
    request.fuel = testing::kAmpleFuel;
    return testing::call_entry_point(testing::metered_module(), request);
}

// The text is empty, so the extra capacity is the buffer's whole capacity, 0 or 16. Both calls
// fail on reading it, so the release is checked on the failing path.
TEST(EntryPointTest, TextBufferIsReleasedUnlessItsCapacityIsZero) {
    ChallengeValue challenge = contradiction();
    for (uint64_t capacity : {uint64_t{0}, uint64_t{16}}) {
        // A capacity-0 buffer was never obtained: releasing its placeholder
        // address would crash the allocator or skew the live count.
        int64_t live_before = allocator_live_bytes();
        CallResult outcome = solve_with(challenge, Reply::Record, "", capacity);
        EXPECT_EQ(outcome.error, std::string(kPanic)) << "capacity " << capacity;
        EXPECT_EQ(allocator_live_bytes(), live_before) << "capacity " << capacity;
    }
}

TEST(EntryPointTest, AbsentTextIsNotReadAndNothingIsReleased) {
    ChallengeValue challenge = contradiction();
    int64_t live_before = allocator_live_bytes();
    CallResult outcome = solve_with(challenge, Reply::Record);
    EXPECT_FALSE(outcome.error.has_value());
    EXPECT_EQ(outcome.reports.size(), 1u);
    EXPECT_EQ(allocator_live_bytes(), live_before);
}

TEST(EntryPointTest, CallbackErrorsAreReleasedAndIgnored) {
    ChallengeValue challenge = contradiction();
    CallResult outcome = solve_with(challenge, Reply::ReturnError, "{}");
    EXPECT_FALSE(outcome.error.has_value());
    EXPECT_EQ(outcome.reports.size(), 1u);
    // One error for each report: the callback handed back an error each time, and none may stay
    // unreleased.
    EXPECT_EQ(outcome.errors_released, outcome.reports.size());
}

TEST(EntryPointTest, ExceptionThroughTheModuleBecomesThePanicError) {
    ChallengeValue challenge = contradiction();
    int64_t live_before = allocator_live_bytes();
    // The text is readable, so the call gets as far as the report, where the callback throws. Its
    // buffer is among the things that must be gone afterwards.
    CallResult outcome = solve_with(challenge, Reply::ThrowStd, "{\"a\": [1]}");
    EXPECT_EQ(outcome.error, std::string(kPanic));
    // The report made before the failure stays made; nothing leaks.
    EXPECT_EQ(outcome.reports.size(), 1u);
    EXPECT_EQ(allocator_live_bytes(), live_before);
}

TEST(EntryPointTest, HelpPrintsExactlyItsText) {
    ::testing::internal::CaptureStdout();
    testing::metered_module().help();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "No help information available.\n");
}

// Has no parameters because `atexit` takes a plain function, so it fetches the module itself. The
// budget test searches for the words printed here and reads the number after them.
void print_fuel_left() {
    std::printf("fuel left %lld\n",
                static_cast<long long>(testing::metered_module().figures().fuel_remaining));
}

// Solves `challenge` under `budget` in a forked child, which prints the fuel
// left when it exits: after the module's signature line, if its fuel ran out.
testing::ChildEnd solve_in_child(const ChallengeValue &challenge, int64_t budget) {
    return testing::run_in_child([&] {
        Module &module = testing::metered_module();
        // Registered before the solve, which does not return when the fuel runs out.
        std::atexit(print_fuel_left);
        SolveRequest request;
        request.challenge = &challenge;
        request.fuel = budget;
        solve(module, request);
        // Status 0 shows that the solve returned, as opposed to the 87 of a spent budget.
        std::exit(0);
    });
}

// A budget of 0 or below ends the process at the first commit of a positive
// charge, near the most negative budget too, where the subtraction wraps:
// each such budget exits 87 with the same single line, after spending the
// same charge.
TEST(EntryPointTest, BudgetsAtOrBelowZeroEndAtTheFirstCommit) {
    ChallengeValue challenge = contradiction();
    testing::ChildEnd at_zero = solve_in_child(challenge, 0);
    ASSERT_TRUE(at_zero.exited_with(87)) << at_zero.status;
    size_t left_at = at_zero.output.find("fuel left ");
    ASSERT_NE(left_at, std::string::npos) << at_zero.output;
    // Everything before the fuel figure is the module's own output. The `rfind` at position 0
    // tests for a prefix only.
    const std::string line = at_zero.output.substr(0, left_at);
    ASSERT_EQ(line.rfind("\nRuntime signature: ", 0), 0u) << line;
    // Starting from 0, what is left is the negated charge. The offset 10 skips the length of "fuel
    // left ".
    const uint64_t charge = static_cast<uint64_t>(-std::stoll(at_zero.output.substr(left_at + 10)));
    ASSERT_GT(charge, 0u);

    const int64_t lowest = INT64_MIN;
    // The last budget is the highest one that still wraps: with a charge of 500, lowest + 499 -
    // 500 is one below the lowest value and comes out as the largest positive one.
    for (int64_t budget :
         {int64_t{-1}, lowest, lowest + 1, lowest + static_cast<int64_t>(charge) - 1}) {
        SCOPED_TRACE(budget);
        testing::ChildEnd end = solve_in_child(challenge, budget);
        ASSERT_TRUE(end.exited_with(87)) << end.status;
        size_t at = end.output.find("fuel left ");
        ASSERT_NE(at, std::string::npos) << end.output;
        EXPECT_EQ(end.output.substr(0, at), line);
        // What the commit subtracted, modulo 2^64 as the subtraction wraps.
        int64_t left = std::stoll(end.output.substr(at + 10));
        // Unsigned, because the signed difference could overflow. For the lowest budget and a
        // charge of 500, 2^63 - (2^63 - 500) gives 500 again.
        EXPECT_EQ(static_cast<uint64_t>(budget) - static_cast<uint64_t>(left), charge);
    }
}

}  // namespace
}  // namespace velk::host
