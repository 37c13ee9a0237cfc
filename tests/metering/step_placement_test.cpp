// The economical placement of the steps (merged into predecessors, loops
// charged at their exit) must leave every observed figure as a step in every
// charged block does. The same calls run on both builds of the test module.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "metered_module.h"

namespace velk::metering_test {
namespace {

// What one call does to a module: fuel and signature already committed, the part still pending on
// the calling thread, and the memory counters. Equality is memberwise, so a difference in a single
// counter fails the comparison.
struct Figures {
    int64_t fuel;
    uint64_t signature;
    int64_t pendingFuel;
    uint64_t pendingSignature;
    int64_t currentMemory;
    uint64_t totalMemory;
    int64_t peakMemory;
    bool operator==(const Figures &) const = default;
};

// GoogleTest finds this by argument-dependent lookup and prints both sides of a failed comparison
// with it.
void PrintTo(const Figures &f, std::ostream *out) {
    *out << "fuel " << f.fuel << ", signature " << f.signature << ", pending " << f.pendingFuel
         << "/" << f.pendingSignature << ", memory " << f.currentMemory << "/" << f.totalMemory
         << "/" << f.peakMemory;
}

using Call = std::function<void(const MeteredModule &)>;

// Runs `call` from a clean state and returns what it changed.
Figures figuresOf(const MeteredModule &m, const Call &call) {
    constexpr int64_t kAmpleBudget = int64_t{1} << 60;
    *m.fuel_remaining = kAmpleBudget;
    // Runs before the resets below, so that whatever it takes from the budget or does to the
    // signature stays out of the measurement.
    m.constant_leaf();
    *m.fuel_remaining = kAmpleBudget;
    *m.curr_memory_usage = 0;
    *m.total_memory_usage = 0;
    *m.max_memory_usage = 0;
    // The signature is not reset like the counters; XOR with this value gives 0 when the call
    // leaves it unchanged.
    uint64_t signatureBefore = *m.runtime_signature;
    call(m);
    // Filled by position: swapping two entries of the same type would still compile. Fuel is the
    // drop from the budget, so 7 units spent read as 7.
    return {kAmpleBudget - *m.fuel_remaining,
            signatureBefore ^ *m.runtime_signature,
            m.pending_fuel(),
            m.pending_signature(),
            *m.curr_memory_usage,
            *m.total_memory_usage,
            *m.max_memory_usage};
}

void ignoreReport() {}

TEST(StepPlacement, EconomicalPlacementReportsWhatAStepInEveryBlockReports) {
    std::vector<std::pair<std::string, Call>> calls = {
        {"constant leaf", [](const MeteredModule &m) { m.constant_leaf(); }},
        {"catch after clean-up", [](const MeteredModule &m) { m.catch_after_cleanup(4); }},
        {"throw out, then nothing commits",
         [](const MeteredModule &m) {
             // The non-zero argument makes the module throw; caught here, the exception lets
             // figuresOf go on to read the counters.
             try {
                 m.throw_out_through_cleanup(2);
             } catch (int32_t) {}
         }},
        {"memory",
         [](const MeteredModule &m) {
             // Requested bytes held go 100, 160, 90, 30, 0; each release passes the block's
             // current size, hence 30 for p.
             void *p = m.allocate(100);
             void *q = m.allocate_zeroed(60);
             p = m.reallocate(p, 100, 30);
             m.release(q, 60);
             m.release(p, 30);
         }},
        {"loop then leaf then report",
         [](const MeteredModule &m) { m.loop_then_report(6, 1, ignoreReport); }},
        {"xorshift", [](const MeteredModule &m) { m.bench_xorshift(1001, 5); }},
        {"collatz", [](const MeteredModule &m) { m.bench_collatz(300, 1); }},
        {"branchy", [](const MeteredModule &m) { m.bench_branchy(1001, 9); }},
    };
    // Zero covers loops whose body never runs; at 2, the step of three visits 6 and 3.
    for (uint64_t count = 0; count <= 5; ++count) {
        std::string n = std::to_string(count);
        // Captures by value, because the call runs only after this loop's count is gone.
        calls.push_back(
            {"unit step " + n, [=](const MeteredModule &m) { m.loop_iterations(count); }});
        calls.push_back(
            {"step of three " + n, [=](const MeteredModule &m) { m.loop_step_three(count); }});
        calls.push_back({"words " + n, [=](const MeteredModule &m) { m.loop_over_words(count); }});
        calls.push_back(
            {"links " + n, [=](const MeteredModule &m) { m.loop_following_links(count); }});
    }

    for (const auto &[name, call] : calls) {
        SCOPED_TRACE(name);
        EXPECT_EQ(figuresOf(meteredModule(), call), figuresOf(referenceModule(), call));
    }
}

}  // namespace
}  // namespace velk::metering_test
