// Time and fuel of reading a large hyperparameter text inside entry_point:
// the same keys in ascending and in descending order, alternating run by run
// so that both see the same machine load. The challenge is a contradiction,
// so the solve after the reading costs next to nothing. Prints the medians of
// the entry_point times and the fuel of one call (identical in every run).
//
//   velk_hyperparameter_text_bench [keys [rounds]]   (default 200000 keys, 5 rounds)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/formats/challenge_value.h"
#include "host/run/module.h"
#include "host/run/solve.h"

namespace {

using velk::host::ChallengeValue;
using velk::host::Module;
using velk::host::SolveOutcome;
using velk::host::SolveRequest;

// {"k0000000": 0, "k0000001": 1, ...}: zero-padded keys, so that byte order
// and numeric order agree.
std::string keys_text(uint64_t keys, bool descending) {
    std::string text = "{";
    char member[48];
    for (uint64_t i = 0; i < keys; ++i) {
        uint64_t key = descending ? keys - 1 - i : i;
        std::snprintf(member, sizeof member, "%s\"k%07llu\": %llu", i == 0 ? "" : ", ",
                      static_cast<unsigned long long>(key), static_cast<unsigned long long>(key));
        text += member;
    }
    return text + "}";
}

struct Run {
    double seconds;
    int64_t fuel;
};

Run run_once(Module &module, const ChallengeValue &challenge, const std::string &text) {
    SolveRequest request;
    request.challenge = &challenge;
    request.hyperparameters = text;
    request.fuel = int64_t{1} << 62;
    SolveOutcome outcome = velk::host::solve(module, request);
    if (outcome.error || outcome.reports.size() != 1) {
        std::fprintf(stderr, "the solve did not end in its first report\n");
        std::exit(1);
    }
    return {outcome.call_seconds, outcome.before.fuel_remaining - outcome.after.fuel_remaining};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char **argv) {
    uint64_t keys = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 200000;
    int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    if (keys == 0 || rounds < 1) {
        std::fprintf(stderr, "usage: %s [keys [rounds]]\n", argv[0]);
        return 2;
    }
    Module module(VELK_METERED_MODULE);
    ChallengeValue challenge;
    challenge.num_variables = 3;
    challenge.clauses = {{}, {1, 2}};

    const char *names[2] = {"ascending", "descending"};
    const std::string texts[2] = {keys_text(keys, false), keys_text(keys, true)};
    std::vector<double> seconds[2];
    int64_t fuel[2] = {0, 0};
    for (int round = 0; round < rounds; ++round)
        for (int k = 0; k < 2; ++k) {
            int order = (round + k) % 2;
            Run run = run_once(module, challenge, texts[order]);
            seconds[order].push_back(run.seconds);
            fuel[order] = run.fuel;
        }
    std::printf(
        "%llu keys, %zu bytes of text; medians of %d alternating runs through entry_point\n",
        static_cast<unsigned long long>(keys), texts[0].size(), rounds);
    for (int order = 0; order < 2; ++order)
        std::printf("%-10s  %10.3f ms  fuel %12lld  fuel/key %8.1f\n", names[order],
                    median(seconds[order]) * 1e3, static_cast<long long>(fuel[order]),
                    static_cast<double>(fuel[order]) / static_cast<double>(keys));
    std::printf("descending/ascending  time %.2f  fuel %.2f\n",
                median(seconds[1]) / median(seconds[0]),
                static_cast<double>(fuel[1]) / static_cast<double>(fuel[0]));
    return 0;
}
