// Every way a solve can end leaves memory as it found it: the host's
// allocator holds the same bytes after the call as before (the module
// released the text buffer and everything it built), and the module's own
// count of current usage differs only by the text buffer it released but did
// not obtain. Repeating a call repeats its reports and its figures, so no
// state survives from one call to the next. Run under valgrind by
// scripts/sanitizers.sh for leaks and invalid accesses.
#include <gtest/gtest.h>

#include "harness/modules.h"
#include "harness/scripted_call.h"

namespace velk::robustness {

using namespace velk::testing;
namespace {

void expect_well_formed(const CallResult &result, const Scenario &scenario) {
    uint64_t n = scenario.challenge.num_variables;
    for (size_t i = 0; i < result.reports.size(); ++i) {
        const std::vector<uint8_t> &report = result.reports[i];
        ASSERT_EQ(report.size(), n) << "report " << i;
        for (uint8_t value : report) ASSERT_LE(value, 1) << "report " << i;
    }
    size_t expected_reports = 0;
    switch (scenario.ending) {
        case Ending::Satisfied:
            expected_reports = 2;
            break;
        case Ending::BudgetSpent:
        case Ending::Contradiction:
        case Ending::Failure:
            expected_reports = 1;
            break;
        case Ending::Unreadable:
            expected_reports = 0;
            break;
    }
    ASSERT_EQ(result.reports.size(), expected_reports);
    if (expected_reports > 0) EXPECT_EQ(result.reports[0], std::vector<uint8_t>(n, 0));
    if (scenario.ending == Ending::Satisfied)
        EXPECT_TRUE(host::satisfies(scenario.challenge, result.reports[1]));
    bool fails = scenario.ending == Ending::Failure || scenario.ending == Ending::Unreadable;
    EXPECT_EQ(result.error, fails ? std::optional<std::string>(kPanic) : std::nullopt);
}

struct Case {
    Scenario scenario;
    bool metered;
    uint64_t extra_capacity;  // past the text's length, and past every list's
};

void PrintTo(const Case &c, std::ostream *out) {
    *out << c.scenario.name << (c.metered ? "/metered" : "/unmetered") << "/extra"
         << c.extra_capacity;
}

class LifetimeTest : public ::testing::TestWithParam<Case> {};

TEST_P(LifetimeTest, EveryEndingReleasesWhatItHeldAndRepeatsExactly) {
    const Case &c = GetParam();
    Module &module = c.metered ? testing::metered_module() : testing::unmetered_module();
    CallRequest request;
    request.challenge = &c.scenario.challenge;
    request.text = c.scenario.text;
    request.extra_text_capacity = c.extra_capacity;
    request.extra_list_capacity = c.extra_capacity;
    request.fuel = testing::kAmpleFuel;

    CallResult first = call_entry_point(module, request);
    expect_well_formed(first, c.scenario);
    EXPECT_EQ(first.live_after, first.live_before) << "the host allocator's live bytes moved";
    // Both builds count memory: only the host's text buffer, released by
    // the module, stays counted as less.
    int64_t held = first.after.curr_memory_usage - first.before.curr_memory_usage;
    EXPECT_EQ(held, -static_cast<int64_t>(first.text_capacity));
    EXPECT_GE(first.after.total_memory_usage, first.before.total_memory_usage);

    CallResult second = call_entry_point(module, request);
    EXPECT_EQ(second.reports, first.reports);
    EXPECT_EQ(second.error, first.error);
    EXPECT_EQ(second.live_after, second.live_before);
    EXPECT_EQ(second.before.fuel_remaining - second.after.fuel_remaining,
              first.before.fuel_remaining - first.after.fuel_remaining);
    EXPECT_EQ(second.before.runtime_signature ^ second.after.runtime_signature,
              first.before.runtime_signature ^ first.after.runtime_signature);
    EXPECT_EQ(second.after.total_memory_usage - second.before.total_memory_usage,
              first.after.total_memory_usage - first.before.total_memory_usage);
    EXPECT_EQ(second.after.curr_memory_usage - second.before.curr_memory_usage, held);
}

std::vector<Case> cases() {
    std::vector<Case> all;
    for (const Scenario &scenario : scenarios()) {
        all.push_back({scenario, true, 0});
        all.push_back({scenario, true, 3});
        all.push_back({scenario, false, 0});
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Endings, LifetimeTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             return std::string(info.param.scenario.name) +
                                    (info.param.metered ? "_metered" : "_unmetered") +
                                    (info.param.extra_capacity != 0 ? "_spare_capacity" : "");
                         });

}  // namespace
}  // namespace velk::robustness
