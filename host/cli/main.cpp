// velk: generate, load, solve and measure challenges with a solver module.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>

#include "commands.h"

#ifndef VELK_VERSION
#define VELK_VERSION "unknown"
#endif

int main(int argc, char **argv) {
    CLI::App app{"velk: drive a metered SAT-solver module: solve, generate, verify, batch, bench"};
    app.set_version_flag("--version", "velk " VELK_VERSION);
    app.require_subcommand(1);
    velk::cli::add_module_help_command(app);
    velk::cli::add_solve_command(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &error) {
        return app.exit(error);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "velk: %s\n", error.what());
        return 1;
    }
    return 0;
}
