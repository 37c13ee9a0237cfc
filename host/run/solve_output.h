// How one isolated solve is shown to a user: the satisfiability-competition
// text (comment, status and value lines) or one JSON object.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "host/formats/challenge_value.h"
#include "host/run/isolated_solve.h"

namespace velk::host {

// Process exit status of a solve: the table of solve_status.h.
int solve_exit_status(const IsolatedOutcome &outcome);

// The "v" lines of an assignment: signed literals, variable 1 first, at most
// 80 characters per line, the last line ended by " 0".
std::string value_lines(const std::vector<uint8_t> &variables);

// "c" lines with the metering figures and how the solve ended, then
// "s SATISFIABLE" and the value lines, or "s UNKNOWN".
std::string competition_output(const ChallengeValue &challenge, const IsolatedOutcome &outcome);

// The JSON object: reports (each a string of 0/1, variable 1 first), error,
// fuel_remaining, runtime_signature, the three memory figures (null where
// the child's end left them unknown), status, fuel_used, wall_seconds, and
// signature (fuel_exhausted) or signal (signal) where they apply.
nlohmann::ordered_json outcome_json(const IsolatedOutcome &outcome);

}  // namespace velk::host
