// Structured random challenges through entry_point: any variable count up to
// 12, clauses of any length (empty ones included) with literals in and out of
// range, spare capacity past every list, any hyperparameter text and a
// callback that may refuse or throw. A reference of the clause simplification
// says how the solve must end:
//   - an unreadable text: the barrier's error, no report;
//   - no clauses, or an out-of-range literal reached: one report, the error;
//   - a clause emptied: one report, success;
//   - otherwise success, with at most one report after the first, and that
//     one satisfying every clause of the challenge; without it (and with no
//     callback throwing), the search made its whole flip budget, which its
//     fuel shows. A local search may give up on a satisfiable challenge.
// Every report has n bytes of 0 and 1, the first all 0. The metered and the
// unmetered module give the same reports; memory comes back to where it was,
// less the text buffer the module released.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "harness/modules.h"
#include "harness/scripted_call.h"

namespace {

using velk::host::ChallengeValue;
using velk::testing::CallRequest;
using velk::testing::CallResult;
using velk::testing::Reply;

// What the solve must come to: the barrier's error, a clause with no literal left, or a search.
// Search also covers the case where simplification satisfied every clause and nothing remains to
// be searched.
enum class Expected { Failure, Contradiction, Search };

// The outcome of clause simplification, passes repeated until nothing changes.
Expected simplify(const ChallengeValue &challenge, std::vector<std::vector<int32_t>> &working) {
    const uint64_t n = challenge.num_variables;
    // A challenge that starts without clauses is a failure, whereas one whose clauses all
    // disappear during the passes leaves the loop below and counts as Search.
    if (challenge.clauses.empty()) return Expected::Failure;
    std::vector<int8_t> fixed(n, 0);  // +1 true, -1 false
    auto value_of = [&](int32_t l) {
        // Widened first, because the absolute value of INT32_MIN does not fit in 32 bits. The
        // lambda indexes fixed without a check, so callers must have tested the literal against n.
        int64_t v = std::llabs(static_cast<int64_t>(l));
        return l > 0 ? fixed[v - 1] : static_cast<int8_t>(-fixed[v - 1]);
    };
    std::vector<std::vector<int32_t>> current = challenge.clauses;
    for (;;) {
        if (current.empty()) break;
        std::vector<std::vector<int32_t>> next;
        bool changed = false;
        for (const std::vector<int32_t> &clause : current) {
            // Can be true in the first pass only, since later passes see clauses of at least two
            // literals.
            if (clause.empty()) return Expected::Contradiction;
            std::vector<int32_t> kept;
            bool dropped = false;
            for (size_t i = 0; i < clause.size() && !dropped; ++i) {
                int32_t l = clause[i];
                // Literals are checked as they are reached, so a bad one can go unseen. With n =
                // 2, the clauses {1} and {1, 9} give Search: the first makes variable 1 true, and
                // the second is dropped at its first literal. With {9, 1} as the second clause the
                // result is Failure.
                if (l == 0 || static_cast<uint64_t>(std::llabs(static_cast<int64_t>(l))) > n)
                    return Expected::Failure;
                if (value_of(l) > 0) {
                    changed = dropped = true;
                    break;
                }
                if (value_of(l) < 0) {
                    changed = true;
                    continue;
                }
                bool repeated = false;
                // Looks ahead for the same variable. The opposite literal makes the clause true in
                // any case, so it is dropped; an equal one makes this copy redundant, so the last
                // copy survives: {1, 2, 1} becomes {2, 1}.
                for (size_t j = i + 1; j < clause.size(); ++j) {
                    if (static_cast<int64_t>(clause[j]) == -static_cast<int64_t>(l)) {
                        changed = dropped = true;
                        break;
                    }
                    if (clause[j] == l) {
                        changed = repeated = true;
                        break;
                    }
                }
                if (!dropped && !repeated) kept.push_back(l);
            }
            if (dropped) continue;
            // All literals were false under the values fixed so far, as with {1} followed by {-1}.
            if (kept.empty()) return Expected::Contradiction;
            // A single literal left forces its variable. Clauses later in this pass see the value
            // at once, earlier ones in the next pass, which is why changed is set. With {-1, 2}
            // and {1}, the first pass fixes variable 1, the second shrinks the other clause to {2}
            // and fixes variable 2, and nothing remains.
            if (kept.size() == 1) {
                changed = true;
                int64_t u = kept[0];
                fixed[std::llabs(u) - 1] = u > 0 ? 1 : -1;
                continue;
            }
            next.push_back(std::move(kept));
        }
        current = std::move(next);
        if (!changed) break;
    }
    working = std::move(current);
    return Expected::Search;
}

// The search's flip budget for a challenge of `clauses` clauses (as given)
// over n >= 1 variables: density = floor(clauses * 100 / n); the base
// (10^10 - (density * 100 + 5000) * n) / (density * 1.5 + 500) in double
// precision, truncated; stretched by 1.1 in single precision, truncated, at
// least 1. Exact for the sizes fuzzed here, where nothing saturates.
uint64_t flip_budget(uint64_t clauses, uint64_t n) {
    uint64_t density = clauses * 100 / n;
    double d = static_cast<double>(density);
    double base = (1e10 - (d * 100 + 5000) * static_cast<double>(n)) / (d * 1.5 + 500);
    float stretched = static_cast<float>(static_cast<uint64_t>(base)) * 1.1f;
    return std::max<uint64_t>(1, static_cast<uint64_t>(stretched));
}

// Fuel that every flip of the search charges at the least: each iteration
// runs its pick, scoring, choice, draws and the flip's two list walks, over
// 230 at these sizes. A search that stops at less than about half its
// budget falls short of it.
constexpr uint64_t kLeastFuelOfAFlip = 100;

// Tries all 2^n assignments, at most 4096 for the 12 variables used here. The shift needs n below
// 64. With n = 0 the loop runs once, on the empty assignment.
bool satisfiable(const ChallengeValue &challenge) {
    const uint64_t n = challenge.num_variables;
    std::vector<uint8_t> variables(n);
    for (uint64_t bits = 0; bits < (uint64_t{1} << n); ++bits) {
        for (uint64_t v = 0; v < n; ++v) variables[v] = (bits >> v) & 1;
        if (velk::host::satisfies(challenge, variables)) return true;
    }
    return false;
}

// Six of the sixteen choices aim at or beyond the edges: 0, one past the range on either side, the
// int32_t extremes, and an arbitrary value. The other ten stay in range, so that many clauses
// still reach the search. With n = 0 no literal is valid, and the default 1 is out of range too.
int32_t literal(FuzzedDataProvider &input, uint64_t n) {
    int32_t range = static_cast<int32_t>(n);
    switch (input.ConsumeIntegralInRange<int>(0, 15)) {
        case 0:
            return 0;
        case 1:
            return range + 1;
        case 2:
            return -(range + 1);
        case 3:
            return INT32_MIN;
        case 4:
            return INT32_MAX;
        case 5:
            return input.ConsumeIntegral<int32_t>();
        default: {
            if (range == 0) return 1;
            int32_t v = input.ConsumeIntegralInRange<int32_t>(1, range);
            return input.ConsumeBool() ? v : -v;
        }
    }
}

// The order matters: LLVMFuzzerTestOneInput takes the first two entries as readable and the rest
// as not, so a new readable text must go in front and that limit must grow with it.
const char *const kTexts[] = {
    "{}", " {\"a\": [1, {\"b\": null}], \"a\": 2}\n", "", "[]", "{\"a\": 1,}", "{} x"};

}  // namespace

// Calls both module getters once before the first input, so that any work they do on first use
// does not fall into the run of an input.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    velk::testing::metered_module();
    velk::testing::unmetered_module();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider input(data, size);
    ChallengeValue challenge;
    challenge.num_variables = input.ConsumeIntegralInRange<uint64_t>(0, 12);
    for (size_t i = 0; i < 8; ++i) challenge.seed[i] = input.ConsumeIntegral<uint8_t>();
    size_t clauses = input.ConsumeIntegralInRange<size_t>(0, 10);
    for (size_t c = 0; c < clauses; ++c) {
        challenge.clauses.open_clause();
        size_t length = input.ConsumeIntegralInRange<size_t>(0, 5);
        for (size_t i = 0; i < length; ++i)
            challenge.clauses.add_to_last(literal(input, challenge.num_variables));
    }

    CallRequest request;
    request.challenge = &challenge;
    request.fuel = velk::testing::kAmpleFuel;
    request.extra_list_capacity = input.ConsumeIntegralInRange<uint64_t>(0, 3);
    request.extra_text_capacity = input.ConsumeIntegralInRange<uint64_t>(0, 3);
    size_t text = input.ConsumeIntegralInRange<size_t>(0, std::size(kTexts));
    if (text < std::size(kTexts)) request.text = std::string(kTexts[text]);
    bool readable = !request.text || text < 2;
    for (int r = 0; r < 2; ++r) {
        switch (input.ConsumeIntegralInRange<int>(0, 7)) {
            case 0:
                request.script.replies.push_back(Reply::ReturnError);
                break;
            case 1:
                request.script.replies.push_back(Reply::ThrowStd);
                break;
            default:
                request.script.replies.push_back(Reply::Record);
                break;
        }
    }

    std::vector<std::vector<int32_t>> working;
    Expected expected = simplify(challenge, working);
    // An unsatisfiable instance that simplification leaves standing makes the
    // search spend its whole flip budget, seconds at this size: the lifetime
    // tests cover that ending; here it would only slow the fuzzer down.
    if (readable && expected == Expected::Search && !working.empty() && !satisfiable(challenge))
        return 0;

    CallResult metered = velk::testing::call_entry_point(velk::testing::metered_module(), request);
    CallResult unmetered =
        velk::testing::call_entry_point(velk::testing::unmetered_module(), request);
    FUZZ_CHECK(metered.reports == unmetered.reports, "the modules report differently");
    FUZZ_CHECK(metered.error == unmetered.error, "the modules end differently");
    FUZZ_CHECK(metered.after.total_memory_usage - metered.before.total_memory_usage ==
                       unmetered.after.total_memory_usage - unmetered.before.total_memory_usage &&
                   metered.after.curr_memory_usage - metered.before.curr_memory_usage ==
                       unmetered.after.curr_memory_usage - unmetered.before.curr_memory_usage,
               "the modules count memory differently");

    const CallResult &r = metered;
    const uint64_t n = challenge.num_variables;
    for (const std::vector<uint8_t> &report : r.reports) {
        FUZZ_CHECK(report.size() == n, "a report of %zu bytes for %llu variables", report.size(),
                   static_cast<unsigned long long>(n));
        for (uint8_t value : report) FUZZ_CHECK(value <= 1, "a report byte %u", value);
    }
    if (!r.reports.empty())
        FUZZ_CHECK(r.reports[0] == std::vector<uint8_t>(n, 0), "the first report is not all false");

    bool thrown = false;
    for (size_t i = 0; i < r.reports.size(); ++i)
        thrown |= request.script.reply_to(i) == Reply::ThrowStd;
    const std::string panic = velk::testing::kPanic;
    if (!readable) {
        FUZZ_CHECK(r.error == panic && r.reports.empty(), "an unreadable text was not refused");
    } else if (expected == Expected::Failure) {
        FUZZ_CHECK(r.error == panic, "a malformed challenge did not give the barrier's error");
        FUZZ_CHECK(r.reports.size() == 1, "%zu reports before the failure", r.reports.size());
    } else if (expected == Expected::Contradiction) {
        FUZZ_CHECK(r.reports.size() == 1, "%zu reports on a contradiction", r.reports.size());
        FUZZ_CHECK(r.error == (thrown ? std::optional<std::string>(panic) : std::nullopt),
                   "a contradiction ended with the wrong result");
    } else {
        FUZZ_CHECK(r.reports.size() == 1 || r.reports.size() == 2, "%zu reports", r.reports.size());
        if (r.reports.size() == 2) {
            FUZZ_CHECK(velk::host::satisfies(challenge, r.reports[1]),
                       "the search reported an assignment that leaves a clause unsatisfied");
        } else if (!thrown) {
            uint64_t fuel = static_cast<uint64_t>(r.before.fuel_remaining - r.after.fuel_remaining);
            uint64_t budget = flip_budget(challenge.clauses.size(), n);
            FUZZ_CHECK(fuel >= budget * kLeastFuelOfAFlip,
                       "the search gave up after %llu fuel, short of its %llu flips",
                       static_cast<unsigned long long>(fuel),
                       static_cast<unsigned long long>(budget));
        }
        FUZZ_CHECK(r.error == (thrown ? std::optional<std::string>(panic) : std::nullopt),
                   "a search ended with the wrong result");
    }
    FUZZ_CHECK(r.errors_released == r.errors_returned, "%llu of %llu callback errors released",
               static_cast<unsigned long long>(r.errors_released),
               static_cast<unsigned long long>(r.errors_returned));
    for (const CallResult *each : {&metered, &unmetered})
        FUZZ_CHECK(each->live_after == each->live_before,
                   "the host allocator holds %lld bytes more after the call",
                   static_cast<long long>(each->live_after - each->live_before));
    int64_t held = r.after.curr_memory_usage - r.before.curr_memory_usage;
    FUZZ_CHECK(held == -static_cast<int64_t>(r.text_capacity),
               "current usage moved by %lld with a text buffer of %llu bytes",
               static_cast<long long>(held), static_cast<unsigned long long>(r.text_capacity));
    return 0;
}
