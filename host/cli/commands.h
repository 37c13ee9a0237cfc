// The velk subcommands; each adds itself to the application.
#pragma once

#include <CLI/CLI.hpp>

namespace velk::cli {

// The process exit status a command's callback leaves for main to return:
// 0 unless the command sets another (a satisfied solve sets 10).
inline int command_exit_status = 0;

void add_module_help_command(CLI::App &app);
void add_solve_command(CLI::App &app);
void add_generate_command(CLI::App &app);
void add_verify_command(CLI::App &app);
void add_batch_command(CLI::App &app);
void add_summarize_command(CLI::App &app);
void add_compare_command(CLI::App &app);
void add_plot_command(CLI::App &app);
void add_bench_command(CLI::App &app);

}  // namespace velk::cli
