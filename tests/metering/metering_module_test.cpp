// Runs the metered test module the way a host runs a solver module and checks
// the metering rules on the globals and on the per-thread counters.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define VELK_LEAK_CHECK_AVAILABLE 1
#endif
#endif

#include "metered_module.h"

namespace velk::metering_test {
namespace {

constexpr int64_t kAmpleBudget = int64_t{1} << 60;

struct Delta {
    int64_t fuel;
    uint64_t signature;
    bool operator==(const Delta &) const = default;
};

struct ChildOutcome {
    bool exited;
    int status;
    std::string output;
};

// Runs `body` in a forked child whose standard output is captured, so that an
// exit taken by the module can be observed exactly.
template <typename Body>
ChildOutcome runInChild(Body body) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {false, -1, "pipe failed"};
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        body();
        std::fflush(stdout);
        _exit(0);
    }
    close(pipeEnds[1]);
    std::string output;
    char buffer[256];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, n);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return {WIFEXITED(status), WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

std::string signatureLine(uint64_t signature) {
    return "\nRuntime signature: " + std::to_string(signature) + "\n";
}

class MeteringTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Commits whatever an earlier test left pending on this thread.
        *m.fuel_remaining = kAmpleBudget;
        m.constant_leaf();
        *m.fuel_remaining = kAmpleBudget;
        *m.curr_memory_usage = 0;
        *m.total_memory_usage = 0;
        *m.max_memory_usage = 0;
    }

    Delta measure(const std::function<void()> &call) const {
        int64_t fuelBefore = *m.fuel_remaining;
        uint64_t signatureBefore = *m.runtime_signature;
        call();
        return {fuelBefore - *m.fuel_remaining, signatureBefore ^ *m.runtime_signature};
    }

    int64_t chargeOfLoop(uint64_t count) const {
        return measure([&] { m.loop_iterations(count); }).fuel;
    }

    const MeteredModule &m = meteredModule();
};

TEST_F(MeteringTest, CallWithinBudgetLeavesBudgetMinusItsCharges) {
    std::vector<int64_t> charges;
    for (int64_t budget : {kAmpleBudget, int64_t{1'000'000}, int64_t{5'000}}) {
        *m.fuel_remaining = budget;
        m.loop_iterations(10);
        charges.push_back(budget - *m.fuel_remaining);
    }
    EXPECT_GT(charges[0], 0);
    EXPECT_EQ(charges[1], charges[0]);
    EXPECT_EQ(charges[2], charges[0]);
}

TEST_F(MeteringTest, RepeatingACallRepeatsItsFuelAndSignatureDeltas) {
    struct Case {
        const char *name;
        std::function<void()> call;
        bool charged;
    };
    const Case cases[] = {
        {"constant leaf", [&] { m.constant_leaf(); }, false},
        {"loop of 7", [&] { m.loop_iterations(7); }, true},
        {"catch after clean-up", [&] { m.catch_after_cleanup(3); }, true},
        {"allocate and release", [&] { m.release(m.allocate(48), 48); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Delta first = measure(c.call);
        Delta second = measure(c.call);
        EXPECT_EQ(second, first);
        EXPECT_EQ(first.fuel > 0, c.charged);
        EXPECT_EQ(first.signature != 0, c.charged);
        EXPECT_EQ(m.pending_fuel(), 0);
        EXPECT_EQ(m.pending_signature(), 0u);
    }
}

// Charged per executed block: each further iteration adds the loop block's
// charge once, and an even number of runs of it cancels in the signature.
// Single-block loops with an induction variable are charged at their exit,
// the chain walk per iteration; both must count alike.
TEST_F(MeteringTest, LoopsChargePerIterationAndCancelInPairs) {
    struct Case {
        const char *name;
        uint64_t (*loop)(uint64_t);
    };
    const Case cases[] = {
        {"unit step", m.loop_iterations},
        {"step of three", m.loop_step_three},
        {"pointer over words", m.loop_over_words},
        {"chain walk", m.loop_following_links},
    };
    std::vector<int64_t> perIterationOf;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Delta> runs;
        for (uint64_t count = 0; count <= 12; ++count)
            runs.push_back(measure([&] { c.loop(count); }));
        int64_t perIteration = runs[2].fuel - runs[1].fuel;
        perIterationOf.push_back(perIteration);
        // A loop block of a handful of instructions.
        EXPECT_GT(perIteration, 0);
        EXPECT_LT(perIteration, 16);
        for (uint64_t count = 1; count <= 12; ++count) {
            SCOPED_TRACE(count);
            EXPECT_EQ(runs[count].fuel,
                      runs[1].fuel + static_cast<int64_t>(count - 1) * perIteration);
            // Counts of one parity take the same blocks, differing only in
            // how often the loop block runs.
            EXPECT_EQ(runs[count].signature, runs[count % 2 != 0 ? 1 : 2].signature);
        }
        EXPECT_NE(runs[2].signature, runs[1].signature);
    }
    // The unit-step and step-of-three loops have the same body: a wrongly
    // scaled run count shows here even when it stays affine.
    EXPECT_EQ(perIterationOf[1], perIterationOf[0]);
}

TEST_F(MeteringTest, CommitLeavingExactlyZeroContinues) {
    int64_t charge = chargeOfLoop(5);
    *m.fuel_remaining = charge;
    m.loop_iterations(5);
    EXPECT_EQ(*m.fuel_remaining, 0);
    m.constant_leaf();
    EXPECT_EQ(*m.fuel_remaining, 0);
}

TEST_F(MeteringTest, CommitReachingMinusOnePrintsTheSignatureAndExits87) {
    int64_t charge = chargeOfLoop(5);
    // The call's own signature must be visible, or leaving it out proves nothing.
    ASSERT_NE(measure([&] { m.loop_iterations(5); }).signature, 0u);
    uint64_t committedSignature = *m.runtime_signature;

    EXPECT_EXIT(
        {
            *m.fuel_remaining = charge - 1;
            m.loop_iterations(5);
        },
        ::testing::ExitedWithCode(87), "");

    ChildOutcome outcome = runInChild([&] {
        *m.fuel_remaining = charge - 1;
        m.loop_iterations(5);
    });
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, 87);
    // The fuel check comes first: the thread's uncommitted signature is not in
    // the printed value.
    EXPECT_EQ(outcome.output, signatureLine(committedSignature));
}

TEST_F(MeteringTest, BudgetAtOrBelowZeroEndsAtTheFirstPositiveCommit) {
    // Near the most negative budget the subtraction wraps: the exact
    // difference must still count as exhausted.
    const int64_t lowest = INT64_MIN;
    const int64_t charge = chargeOfLoop(1);
    for (int64_t budget :
         {int64_t{0}, int64_t{-1}, int64_t{-1000}, lowest, lowest + 1, lowest + charge - 1}) {
        SCOPED_TRACE(budget);
        uint64_t committedSignature = *m.runtime_signature;
        ChildOutcome outcome = runInChild([&] {
            *m.fuel_remaining = budget;
            m.constant_leaf();  // commits nothing: continues
            std::printf("alive\n");
            m.loop_iterations(1);
            std::printf("still alive\n");
        });
        EXPECT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.status, 87);
        EXPECT_EQ(outcome.output, "alive\n" + signatureLine(committedSignature));
    }
}

// Many threads crossing the budget at the same moment: each holds a pending
// charge (left by unwinding, which commits nothing), and all commit it at
// once. Exactly one of them prints the line and exits; the others neither
// print nor call exit. Repeated, since a race shows only in some runs.
TEST_F(MeteringTest, ThreadsExhaustingTogetherPrintOneLineAndExitOnce) {
    constexpr int kThreads = 32;
    constexpr int kRuns = 20;
    int runsWithOneLine = 0;
    for (int run = 0; run < kRuns; ++run) {
        ChildOutcome outcome = runInChild([&] {
#ifdef VELK_LEAK_CHECK_AVAILABLE
            // The leak check at exit cannot read the dynamic TLS of threads
            // stopped in this state and fails; checked here, it is not repeated.
            __lsan_do_leak_check();
#endif
            *m.fuel_remaining = 0;
            std::latch ready(kThreads);
            std::vector<std::thread> threads;
            for (int t = 0; t < kThreads; ++t)
                threads.emplace_back([&] {
                    try {
                        m.throw_out_through_cleanup(1);
                    } catch (int32_t) {}
                    ready.arrive_and_wait();
                    m.constant_leaf();  // commits the pending charge
                });
            for (std::thread &thread : threads) thread.join();
        });
        EXPECT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.status, 87);
        size_t lines = 0;
        for (size_t at = outcome.output.find("Runtime signature: "); at != std::string::npos;
             at = outcome.output.find("Runtime signature: ", at + 1))
            ++lines;
        EXPECT_EQ(lines, 1u) << "run " << run << " printed:" << outcome.output;
        EXPECT_EQ(outcome.output.front(), '\n');
        EXPECT_EQ(outcome.output.back(), '\n');
        runsWithOneLine += lines == 1;
    }
    std::printf("[ threads  ] %d of %d runs of %d threads printed one line\n", runsWithOneLine,
                kRuns, kThreads);
}

// Seen by the host callback that loop_then_report calls.
int64_t fuelAtReport;
int64_t pendingAtReport;

void recordAtReport() {
    fuelAtReport = *meteredModule().fuel_remaining;
    pendingAtReport = meteredModule().pending_fuel();
}

TEST_F(MeteringTest, UnchargedLeafCommitsItsCallersCharges) {
    struct Observation {
        int64_t committed;
        int64_t pending;
    };
    auto observe = [&](uint64_t count, bool throughLeaf) {
        int64_t before = *m.fuel_remaining;
        m.loop_then_report(count, throughLeaf ? 1 : 0, recordAtReport);
        return Observation{before - fuelAtReport, pendingAtReport};
    };

    // Without the leaf nothing is committed before the callback, but the
    // charges were flushed to the thread's counters before calling out.
    Observation direct20 = observe(20, false), direct30 = observe(30, false);
    EXPECT_EQ(direct20.committed, 0);
    EXPECT_GT(direct20.pending, 0);

    // The leaf's return commits all the caller had charged so far.
    Observation leaf20 = observe(20, true), leaf30 = observe(30, true);
    EXPECT_GT(leaf20.committed, 0);
    EXPECT_EQ(leaf20.pending, 0);
    EXPECT_EQ(leaf30.committed - leaf20.committed, direct30.pending - direct20.pending);
    EXPECT_GT(direct30.pending, direct20.pending);
}

TEST_F(MeteringTest, MemoryCountersFollowEachEntryPointCall) {
    void *a = nullptr;
    void *b = nullptr;
    struct Step {
        const char *name;
        std::function<void()> call;
        int64_t current, total, peak;
    };
    // The peak samples current usage as it was before each request.
    const Step steps[] = {
        {"allocate 100", [&] { a = m.allocate(100); }, 100, 100, 0},
        {"allocate 100 more", [&] { b = m.allocate(100); }, 200, 200, 100},
        {"shrink 100 to 40", [&] { a = m.reallocate(a, 100, 40); }, 140, 200, 200},
        {"grow 40 to 90", [&] { a = m.reallocate(a, 40, 90); }, 190, 250, 200},
        {"release 100", [&] { m.release(b, 100); }, 90, 250, 200},
        {"allocate zeroed 30", [&] { b = m.allocate_zeroed(30); }, 120, 280, 200},
        {"release 30", [&] { m.release(b, 30); }, 90, 280, 200},
        {"release 90", [&] { m.release(a, 90); }, 0, 280, 200},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.call();
        EXPECT_EQ(*m.curr_memory_usage, step.current);
        EXPECT_EQ(static_cast<int64_t>(*m.total_memory_usage), step.total);
        EXPECT_EQ(*m.max_memory_usage, step.peak);
    }
}

TEST_F(MeteringTest, ShrinkingReallocationCanStillRaiseThePeak) {
    void *buffer = m.allocate(100);
    EXPECT_EQ(*m.max_memory_usage, 0);
    buffer = m.reallocate(buffer, 100, 10);
    EXPECT_EQ(*m.curr_memory_usage, 10);
    EXPECT_EQ(*m.total_memory_usage, 100u);
    EXPECT_EQ(*m.max_memory_usage, 100);
    m.release(buffer, 10);
}

TEST_F(MeteringTest, UnwindingCommitsNothingAndTheNextReturnCommitsTheCleanup) {
    int32_t cleanupsBefore = m.cleanups_counted();
    int64_t fuelBefore = *m.fuel_remaining;
    uint64_t signatureBefore = *m.runtime_signature;

    EXPECT_THROW(m.throw_out_through_cleanup(7), int32_t);
    EXPECT_EQ(*m.fuel_remaining, fuelBefore);
    EXPECT_EQ(*m.runtime_signature, signatureBefore);
    int64_t pendingFuel = m.pending_fuel();
    uint64_t pendingSignature = m.pending_signature();
    EXPECT_GT(pendingFuel, 0);

    m.constant_leaf();
    EXPECT_EQ(fuelBefore - *m.fuel_remaining, pendingFuel);
    EXPECT_EQ(*m.runtime_signature, signatureBefore ^ pendingSignature);
    EXPECT_EQ(m.pending_fuel(), 0);
    EXPECT_EQ(m.cleanups_counted(), cleanupsBefore + 1);

    // The clean-up's own blocks are part of what was pending.
    EXPECT_THROW(m.throw_out_without_cleanup(7), int32_t);
    EXPECT_LT(m.pending_fuel(), pendingFuel);
    m.constant_leaf();

    // A handler that catches returns normally and commits the clean-up too.
    EXPECT_EQ(m.catch_after_cleanup(9), 9);
    EXPECT_EQ(m.pending_fuel(), 0);
    EXPECT_EQ(m.pending_signature(), 0u);
}

TEST_F(MeteringTest, ThreadTotalsDoNotDependOnInterleaving) {
    constexpr size_t kAllocationSize = 64;
    const std::vector<std::function<void()>> work = {
        [&] { m.loop_iterations(1); },
        [&] { m.loop_iterations(2); },
        [&] { m.loop_iterations(9); },
        [&] { m.catch_after_cleanup(3); },
        [&] { m.release(m.allocate(kAllocationSize), kAllocationSize); },
    };
    std::vector<Delta> alone;
    for (const auto &call : work) alone.push_back(measure(call));

    constexpr int kThreads = 7;
    constexpr int kRounds = 301;
    Delta expected{0, 0};
    int64_t allocations = 0;
    for (int t = 0; t < kThreads; ++t)
        for (int round = 0; round < kRounds; ++round) {
            size_t item = (t + round) % work.size();
            expected.fuel += alone[item].fuel;
            expected.signature ^= alone[item].signature;
            allocations += item == work.size() - 1;
        }
    ASSERT_NE(expected.signature, 0u);

    *m.curr_memory_usage = 0;
    *m.total_memory_usage = 0;
    Delta together = measure([&] {
        std::latch start(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                start.arrive_and_wait();
                for (int round = 0; round < kRounds; ++round) work[(t + round) % work.size()]();
            });
        for (std::thread &thread : threads) thread.join();
    });
    EXPECT_EQ(together, expected);
    EXPECT_EQ(*m.curr_memory_usage, 0);
    EXPECT_EQ(static_cast<int64_t>(*m.total_memory_usage),
              allocations * static_cast<int64_t>(kAllocationSize));
}

}  // namespace
}  // namespace velk::metering_test
