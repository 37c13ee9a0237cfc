#include <cstdio>
#include <memory>
#include <string>

#include "commands.h"
#include "host/formats/output_file.h"
#include "host/run/module_help.h"
#include "host/run/solve_defaults.h"

namespace velk::cli {

Command add_module_help_command(CLI::App &app) {
    auto *command = app.add_subcommand("module-help", "Print the module's own help text");
    command->footer(
        "\nExamples:\n  velk module-help\n  velk module-help --module "
        "build/bin/sat_maximize_unmetered.so");
    auto module_path = std::make_shared<std::string>(host::default_module_path());
    command->add_option("--module", *module_path, "Solver module to load")
        ->type_name("PATH")
        ->capture_default_str();
    return Command{command, [module_path] {
                       host::write_standard_output(host::module_help_text(*module_path));
                       return ExitStatus::Unknown;
                   }};
}

}  // namespace velk::cli
