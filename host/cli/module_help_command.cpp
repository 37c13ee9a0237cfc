/*
 * Registers the subcommand that prints a solver module's own help text. Parsing fills a module
 * path and a time limit held in shared pointers, and the returned function later fetches the text
 * with them and writes it to standard output.
 */
#include <cstdio>
#include <memory>
#include <string>

#include "commands.h"
#include "host/formats/output_file.h"
#include "host/run/module_help.h"
#include "host/run/solve_defaults.h"
#include "options.h"

namespace velk::cli {

Command add_module_help_command(CLI::App &app) {
    auto *command = app.add_subcommand("module-help", "Print the module's own help text");
    command->footer(R"(
Prints what the module's help entry point prints, unchanged.

The hyperparameter text (--hyperparameters of solve, batch and bench): the
shipped sat_maximize module reads it and checks that it is one JSON object
(velk refuses any other text before a solve), but no parameter changes its
search: every text gives the same reports. Reading the text is module
code, so the fuel and memory figures grow a little with it. velk records the
text and its SHA-256 with every run, so that campaigns run with different
texts stay apart. Another module may read parameters of its own; its help
text says.

Examples:
  velk module-help
  velk module-help --module build/bin/sat_maximize_unmetered.so)");
    // Set before the option is declared, because capture_default_str copies the value it finds at
    // that moment into the help.
    auto module_path = std::make_shared<std::string>(host::default_module_path());
    // The cli:: qualifier is needed: the local variable module_path hides the function of the same
    // name.
    command->add_option("--module", *module_path, "Solver module to load")
        ->type_name("PATH")
        ->transform(cli::module_path())
        ->capture_default_str();
    auto timeout = std::make_shared<double>(host::kHelpSeconds);
    command->add_option("--timeout", *timeout, "Kill the help after SECONDS of wall time")
        ->type_name("SECONDS")
        ->check(positive_seconds())
        ->capture_default_str();
    // Capturing the pointers by value keeps alive the strings and numbers the parser writes to.
    return Command{command, [module_path, timeout] {
                       host::write_standard_output(host::module_help_text(*module_path, *timeout));
                       return ExitStatus::Unknown;
                   }};
}

}  // namespace velk::cli
