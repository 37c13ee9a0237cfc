// The velk subcommands; each adds itself to the application.
#pragma once

#include <CLI/CLI.hpp>

namespace velk::cli {

void add_module_help_command(CLI::App &app);
void add_solve_command(CLI::App &app);

}  // namespace velk::cli
