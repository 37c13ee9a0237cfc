// Solves a challenge file with the installed module and checks the last report.
#include <cstdio>
#include <exception>

#include "host/formats/challenge_file.h"
#include "host/run/module.h"
#include "host/run/solve.h"

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: solve_example CHALLENGE\n");
        return 2;
    }
    try {
        const velk::host::ChallengeValue challenge = velk::host::load_challenge_file(argv[1]);
        velk::host::Module module(VELK_MODULE_PATH);
        velk::host::SolveRequest request;
        // The request holds only a pointer, so `challenge` has to stay alive until solve returns.
        request.challenge = &challenge;
        request.fuel = 100'000'000;
        const velk::host::SolveOutcome outcome = velk::host::solve(module, request);
        // The order matters: back() on an empty vector is undefined, so the emptiness test has to
        // come before the last report is checked. Earlier reports are not examined.
        if (outcome.error || outcome.reports.empty() ||
            !velk::host::satisfies(challenge, outcome.reports.back())) {
            std::printf("not satisfied: %zu reports\n", outcome.reports.size());
            return 1;
        }
        std::printf("satisfied: every clause of %s, %zu reports, peak memory %lld bytes\n", argv[1],
                    outcome.reports.size(), static_cast<long long>(outcome.after.max_memory_usage));
        return 0;
    } catch (const std::exception &error) {
        // Exceptions from loading the challenge, opening the module or solving end here with
        // status 1, the same as an unsatisfied result; status 2 is kept for wrong usage.
        std::fprintf(stderr, "solve_example: %s\n", error.what());
        return 1;
    }
}
