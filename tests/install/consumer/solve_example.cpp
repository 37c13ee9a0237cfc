// Solves a challenge file with the installed module, in this process and in
// a child process, and checks the last report of each.
#include <cstdio>
#include <exception>
#include <string>

#include "host/formats/challenge_file.h"
#include "host/run/isolated_solve.h"
#include "host/run/module.h"
#include "host/run/solve.h"
#include "host/run/solve_defaults.h"

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: solve_example CHALLENGE\n");
        return 2;
    }
    try {
        const velk::host::ChallengeValue challenge = velk::host::load_challenge_file(argv[1]);
        velk::host::Module module(VELK_MODULE_PATH);
        velk::host::SolveRequest request;
        request.challenge = &challenge;
        request.fuel = 100'000'000;
        const velk::host::SolveOutcome outcome = velk::host::solve(module, request);
        if (outcome.error || outcome.reports.empty() ||
            !velk::host::satisfies(challenge, outcome.reports.back())) {
            std::printf("not satisfied: %zu reports\n", outcome.reports.size());
            return 1;
        }
        std::printf("satisfied: every clause of %s, %zu reports, peak memory %lld bytes\n", argv[1],
                    outcome.reports.size(), static_cast<long long>(outcome.after.max_memory_usage));

        // The same solve in a child process, which outlives whatever the
        // module does; the outcome says how it ended.
        request.module_path = VELK_MODULE_PATH;
        velk::host::apply_solve_defaults(request);
        const velk::host::IsolatedOutcome isolated = velk::host::run_isolated(request);
        if (isolated.status != velk::host::SolveStatus::Satisfied ||
            isolated.reports != outcome.reports) {
            std::printf("the isolated solve differs: %s\n",
                        std::string(velk::host::status_name(isolated.status)).c_str());
            return 1;
        }
        std::printf("isolated: satisfied, fuel used %llu, cpu %.3f s\n",
                    static_cast<unsigned long long>(isolated.fuel_used().value_or(0)),
                    isolated.cpu_seconds.value_or(0));
        return 0;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "solve_example: %s\n", error.what());
        return 1;
    }
}
