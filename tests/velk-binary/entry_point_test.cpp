#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/modules.h"
#include "harness/scripted_call.h"
#include "host/run/allocator.h"
#include "host/run/solve.h"

namespace velk::host {
namespace {

constexpr char kPanic[] = "Panic occurred calling solve_challenge";

// An empty first clause ends the solve after the all-false report, so every
// successful call here makes exactly one report.
ChallengeValue contradiction() {
    ChallengeValue challenge;
    challenge.num_variables = 3;
    challenge.clauses = {{}, {1, 2}};
    return challenge;
}

struct TextCase {
    const char *name;
    std::string text;
    bool readable;
};

std::string nested(int levels) {
    std::string text;
    for (int i = 1; i < levels; ++i) text += "{\"k\":";
    text += "{}";
    for (int i = 1; i < levels; ++i) text += "}";
    return text;
}

void PrintTo(const TextCase &c, std::ostream *out) { *out << c.name; }

class HyperparameterTextTest : public ::testing::TestWithParam<TextCase> {};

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
    EXPECT_EQ(outcome.errors_released, outcome.reports.size());
}

TEST(EntryPointTest, ExceptionThroughTheModuleBecomesThePanicError) {
    ChallengeValue challenge = contradiction();
    int64_t live_before = allocator_live_bytes();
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

}  // namespace
}  // namespace velk::host
