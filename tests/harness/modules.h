// The solver modules under test, each loaded once per test process.
#pragma once

#include <optional>
#include <string>

#include "host/formats/challenge_value.h"
#include "host/run/module.h"
#include "host/run/solve.h"

namespace velk::testing {

inline host::Module &metered_module() {
    static host::Module module(VELK_METERED_MODULE);
    return module;
}

inline host::Module &unmetered_module() {
    static host::Module module(VELK_UNMETERED_MODULE);
    return module;
}

// The counting build (host/run/flip_count.h).
inline host::Module &counting_module() {
    static host::Module module(VELK_COUNTING_MODULE);
    return module;
}

// A budget no test solve comes near.
inline constexpr int64_t kAmpleFuel = int64_t{1} << 60;

// One solve of `challenge` in this process, with that budget.
inline host::SolveOutcome solve_on(host::Module &module, const host::ChallengeValue &challenge,
                                   std::optional<std::string> text = std::nullopt) {
    host::SolveRequest request;
    request.challenge = &challenge;
    request.hyperparameters = std::move(text);
    request.fuel = kAmpleFuel;
    return host::solve(module, request);
}

}  // namespace velk::testing
