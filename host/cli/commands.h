// The velk subcommands. Each adds itself to the application and hands back
// what runs it once the command line is parsed: a function that returns
// the command's exit status (exit_status.h), or throws what
// command_failure.h turns into one.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>

#include "exit_status.h"

namespace velk::cli {

struct Command {
    // The subcommand, for telling whether the command line named it.
    CLI::App *app = nullptr;
    std::function<ExitStatus()> run;
};

Command add_module_help_command(CLI::App &app);
Command add_solve_command(CLI::App &app);
Command add_generate_command(CLI::App &app);
Command add_verify_command(CLI::App &app);
Command add_batch_command(CLI::App &app);
Command add_summarize_command(CLI::App &app);
Command add_compare_command(CLI::App &app);
Command add_plot_command(CLI::App &app);
Command add_report_command(CLI::App &app);
Command add_bench_command(CLI::App &app);
Command add_new_module_command(CLI::App &app);
Command add_check_module_command(CLI::App &app);
Command add_reproduce_command(CLI::App &app);

}  // namespace velk::cli
