// Options several velk commands share, and checks that say a refused
// value's allowed range in plain words.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>

#include "host/run/solve_request.h"

namespace velk::cli {

// --module, --fuel, --hyperparameters, --timeout and --memory-limit: how each solve of
// solve, batch and bench runs, stored into `request`.
void add_run_options(CLI::App &command, host::SolveRequest &request);

// --input-limit SIZE: the most text an input file may hold.
void add_input_limit_option(CLI::App &command, uint64_t &limit);

// A whole number from `min` to `max`, both included.
CLI::Validator whole_number(uint64_t min, uint64_t max);

// A finite number of seconds above 0, at most a million hours.
CLI::Validator positive_seconds();

// A module path, a bare name of one of velk's own modules ("sat_maximize.so")
// turned into its path (host::named_module_path).
CLI::Validator module_path();

// Text that is valid UTF-8, as the names and titles a page or picture shows
// must be.
CLI::Validator utf8_text();

}  // namespace velk::cli
