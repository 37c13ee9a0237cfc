// A host callback that misbehaves: returns an error on every call, throws on
// every call, or throws only at the search's final report. An error is
// released by the module and never reaches the host; an exception becomes
// the barrier's error, the reports made before it stay made, and in every
// case the solution storage, the map and the solver's state are released.
#include <gtest/gtest.h>

#include "harness/modules.h"
#include "harness/scripted_call.h"

namespace velk::robustness {

using namespace velk::testing;
namespace {

struct Case {
    const char *name;
    ChallengeValue challenge;
    std::optional<std::string> text;
    CallScript script;
    size_t reports;  // how many the callback sees
    bool panics;
};

void PrintTo(const Case &c, std::ostream *out) { *out << c.name; }

std::vector<Case> cases() {
    ChallengeValue contradiction;
    contradiction.num_variables = 4;
    contradiction.clauses = {{}, {1}};
    ChallengeValue bad_literal = contradiction;
    bad_literal.clauses = {{1, 2}, {5, 1}};
    ChallengeValue satisfied = satisfiable(20, 3);
    const std::string map = R"({"k": [1, 2, {"x": "y"}]})";
    CallScript errors{{}, Reply::ReturnError};
    CallScript throws{{}, Reply::ThrowStd};
    CallScript throws_int{{}, Reply::ThrowInt};
    CallScript throws_at_final{{Reply::Record, Reply::ThrowStd}, Reply::Record};
    CallScript error_then_throw{{Reply::ReturnError, Reply::ThrowInt}, Reply::Record};
    return {
        {"errors_contradiction", contradiction, map, errors, 1, false},
        {"errors_satisfied", satisfied, map, errors, 2, false},
        {"errors_bad_literal", bad_literal, std::nullopt, errors, 1, true},
        {"throws_contradiction", contradiction, map, throws, 1, true},
        {"throws_int_contradiction", contradiction, std::nullopt, throws_int, 1, true},
        {"throws_satisfied", satisfied, map, throws, 1, true},
        {"throws_at_final_report", satisfied, map, throws_at_final, 2, true},
        {"error_then_throw_at_final_report", satisfied, std::nullopt, error_then_throw, 2, true},
        {"records_satisfied", satisfied, map, CallScript{}, 2, false},
    };
}

class CallbackTest : public ::testing::TestWithParam<Case> {};

TEST_P(CallbackTest, MisbehavingCallbacksLoseNothingAndLeakNothing) {
    const Case &c = GetParam();
    for (bool metered : {true, false}) {
        SCOPED_TRACE(metered ? "metered" : "unmetered");
        Module &module = metered ? testing::metered_module() : testing::unmetered_module();
        CallRequest request;
        request.challenge = &c.challenge;
        request.text = c.text;
        request.extra_text_capacity = 2;
        request.script = c.script;
        request.fuel = testing::kAmpleFuel;
        CallResult result = call_entry_point(module, request);

        ASSERT_EQ(result.reports.size(), c.reports);
        EXPECT_EQ(result.reports[0], std::vector<uint8_t>(c.challenge.num_variables, 0));
        if (c.reports == 2) EXPECT_TRUE(host::satisfies(c.challenge, result.reports[1]));
        EXPECT_EQ(result.error, c.panics ? std::optional<std::string>(kPanic) : std::nullopt);
        // Every error the callback returned was released once by the module.
        EXPECT_EQ(result.errors_released, result.errors_returned);
        EXPECT_EQ(result.live_after, result.live_before);
        EXPECT_EQ(result.after.curr_memory_usage - result.before.curr_memory_usage,
                  -static_cast<int64_t>(result.text_capacity));
    }
}

INSTANTIATE_TEST_SUITE_P(Callbacks, CallbackTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace velk::robustness
