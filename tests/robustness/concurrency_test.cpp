// Several host threads calling entry_point at once, each on its own
// challenges, many times: every call must give exactly the reports and the
// result it gives alone, and the shared metering globals must come out as the
// sum of the calls made alone: fuel and total memory add up, the signature is
// the XOR of the calls' signature changes, current usage returns to where it
// was less the text buffers released. Only the peak depends on interleaving.
// Built and run under TSan by scripts/sanitizers.sh.
#include <gtest/gtest.h>

#include <cstdio>
#include <latch>
#include <string>
#include <thread>

#include "harness/forked_child.h"
#include "harness/modules.h"
#include "harness/scripted_call.h"
#include "host/run/allocator.h"

namespace velk::robustness {

using namespace velk::testing;
namespace {

constexpr int kThreads = 8;
// Odd, so that some challenges run an odd number of times and the signature
// check does not cancel out.
constexpr int kCallsPerThread = 101;

struct Job {
    const char *name;
    ChallengeValue challenge;
    std::optional<std::string> text;
    CallScript script;
};

// What one call does, and what it adds to the globals.
struct Effect {
    std::vector<std::vector<uint8_t>> reports;
    std::optional<std::string> error;
    int64_t fuel = 0;
    uint64_t signature = 0;
    uint64_t total = 0;
    int64_t curr = 0;

    static Effect of(const CallResult &r) {
        return {r.reports,
                r.error,
                r.before.fuel_remaining - r.after.fuel_remaining,
                r.before.runtime_signature ^ r.after.runtime_signature,
                r.after.total_memory_usage - r.before.total_memory_usage,
                r.after.curr_memory_usage - r.before.curr_memory_usage};
    }
};

std::vector<Job> jobs() {
    std::vector<Job> all;
    for (uint64_t i = 0; i < 6; ++i)
        all.push_back(
            {"satisfiable",
             satisfiable(30 + 20 * i, static_cast<uint8_t>(10 + i)),
             i % 2 == 0 ? std::optional<std::string>(R"({"thread": [1, 2]})") : std::nullopt,
             {}});
    for (const Scenario &scenario : scenarios())
        if (scenario.ending != Ending::BudgetSpent && scenario.ending != Ending::Satisfied)
            all.push_back({scenario.name, scenario.challenge, scenario.text, {}});
    all.push_back({"callback_errors", satisfiable(18, 30), std::nullopt, {{}, Reply::ReturnError}});
    all.push_back({"callback_throws_at_final",
                   satisfiable(18, 31),
                   std::string("{}"),
                   {{Reply::Record, Reply::ThrowStd}, Reply::Record}});
    return all;
}

CallRequest request_for(const Job &job) {
    CallRequest request;
    request.challenge = &job.challenge;
    request.text = job.text;
    request.extra_text_capacity = 1;
    request.script = job.script;
    return request;  // no fuel: the budget is set once, before the threads start
}

TEST(ConcurrencyTest, ConcurrentHostsSeeTheirOwnResultsAndConsistentTotals) {
    Module &module = testing::metered_module();
    const std::vector<Job> all = jobs();
    module.set_fuel(testing::kAmpleFuel);

    std::vector<Effect> alone;
    for (const Job &job : all) {
        Effect once = Effect::of(call_entry_point(module, request_for(job)));
        Effect again = Effect::of(call_entry_point(module, request_for(job)));
        ASSERT_EQ(again.reports, once.reports) << job.name;
        ASSERT_EQ(again.fuel, once.fuel) << job.name;
        ASSERT_EQ(again.signature, once.signature) << job.name;
        alone.push_back(once);
    }

    auto job_of = [&](int thread, int call) { return (thread * 7 + call) % all.size(); };
    Effect expected;
    for (int t = 0; t < kThreads; ++t)
        for (int c = 0; c < kCallsPerThread; ++c) {
            const Effect &e = alone[job_of(t, c)];
            expected.fuel += e.fuel;
            expected.signature ^= e.signature;
            expected.total += e.total;
            expected.curr += e.curr;
        }
    ASSERT_NE(expected.signature, 0u);

    std::vector<std::vector<Effect>> seen(kThreads);
    int64_t live_before = host::allocator_live_bytes();
    MeteringFigures before = module.figures();
    {
        std::latch start(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                start.arrive_and_wait();
                for (int c = 0; c < kCallsPerThread; ++c)
                    seen[t].push_back(
                        Effect::of(call_entry_point(module, request_for(all[job_of(t, c)]))));
            });
        for (std::thread &thread : threads) thread.join();
    }
    MeteringFigures after = module.figures();

    for (int t = 0; t < kThreads; ++t)
        for (int c = 0; c < kCallsPerThread; ++c) {
            const Effect &e = seen[t][c];
            const Effect &single = alone[job_of(t, c)];
            ASSERT_EQ(e.reports, single.reports) << all[job_of(t, c)].name << " thread " << t;
            ASSERT_EQ(e.error, single.error) << all[job_of(t, c)].name << " thread " << t;
        }
    EXPECT_EQ(before.fuel_remaining - after.fuel_remaining, expected.fuel);
    EXPECT_EQ(before.runtime_signature ^ after.runtime_signature, expected.signature);
    EXPECT_EQ(after.total_memory_usage - before.total_memory_usage, expected.total);
    EXPECT_EQ(after.curr_memory_usage - before.curr_memory_usage, expected.curr);
    EXPECT_EQ(host::allocator_live_bytes(), live_before);
    std::printf("[ threads  ] %d threads x %d calls over %zu challenges\n", kThreads,
                kCallsPerThread, all.size());
}

// Runs `threads` calls of entry_point at once in a forked child whose budget
// is already spent, and collects what the child printed.
testing::ChildEnd exhaust_from_threads(const ChallengeValue &challenge, int threads) {
    return testing::run_in_child([&] {
        // Never unloaded: the exit that ends the child must not unmap the
        // module under threads still inside it.
        Module &module = *new Module(VELK_METERED_MODULE);
        module.set_fuel(0);
        std::latch start(threads);
        std::vector<std::thread> running;
        for (int t = 0; t < threads; ++t)
            running.emplace_back([&] {
                CallRequest request;
                request.challenge = &challenge;
                start.arrive_and_wait();
                call_entry_point(module, request);
            });
        for (std::thread &thread : running) thread.join();
    });
}

// Every thread's first commit crosses the spent budget: exactly one of them
// prints the signature line and ends the process with 87, whichever is first.
TEST(ConcurrencyTest, ThreadsExhaustingAtOncePrintOneSignatureLine) {
    constexpr int kThreads = 32;
    constexpr int kRuns = 20;
    const ChallengeValue challenge = satisfiable(30, 7);
    int runs_with_one_line = 0;
    for (int run = 0; run < kRuns; ++run) {
        testing::ChildEnd end = exhaust_from_threads(challenge, kThreads);
        ASSERT_TRUE(end.exited_with(87)) << "run " << run << ": status " << end.status;
        size_t lines = 0;
        for (size_t at = end.output.find('\n'); at != std::string::npos;
             at = end.output.find('\n', at + 1))
            ++lines;
        EXPECT_EQ(end.output.rfind("\nRuntime signature: ", 0), 0u) << end.output;
        EXPECT_EQ(lines, 2u) << "run " << run << " printed:" << end.output;
        runs_with_one_line += lines == 2;
    }
    std::printf("[ threads  ] %d of %d runs of %d threads printed one signature line\n",
                runs_with_one_line, kRuns, kThreads);
}

}  // namespace
}  // namespace velk::robustness
