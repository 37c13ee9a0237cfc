// velk: generate, load, solve and measure challenges with a solver module.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "command_failure.h"
#include "command_words.h"
#include "commands.h"
#include "exit_status.h"
#include "host/formats/output_file.h"
#include "host/run/build_identity.h"

namespace {

constexpr char kFooter[] = R"(
Challenges are DIMACS CNF (plain, .gz or .xz, recognised by content) or the
JSON form {"seed": "<64 hex>", "num_variables": N, "clauses": [[1,-2,3], ...]}.
Every solve runs the module in a child process: fuel exhaustion (which ends
the process, status 87) or a crash ends only the child and is reported.

Examples:
  velk solve challenge.cnf --fuel 100000000
  velk solve --track num_variables=200,clause_ratio_permille=4000 --fuel 100000000 --json
  velk generate --track num_variables=200,clause_ratio_permille=4267 --format dimacs --output c.cnf
  velk verify challenge.cnf solution.txt
  velk batch --track num_variables=500,clause_ratio_permille=4267 --seeds 0..99 --fuel 1000000000 > results.jsonl
  velk summarize results.jsonl
  velk compare baseline.jsonl candidate.jsonl
  velk plot baseline.jsonl candidate.jsonl --output cactus.svg
  velk bench --track num_variables=1000,clause_ratio_permille=4267 --seeds 0..4

Run 'velk COMMAND --help' for a command's options.
)";

// The innermost subcommand the user named, for pointing at its help.
std::string command_path(const CLI::App &app) {
    std::string path = app.get_name();
    const CLI::App *current = &app;
    while (true) {
        auto parsed = current->get_subcommands();
        if (parsed.empty()) return path;
        current = parsed.back();
        path += " " + current->get_name();
    }
}

// Flushes standard output and returns `status`, or the status of an
// output failure with its line.
int finish_output(velk::cli::ExitStatus status) {
    try {
        velk::host::flush_standard_output();
    } catch (...) {
        velk::cli::CommandFailure failure = velk::cli::failure_of(std::current_exception());
        std::fprintf(stderr, "velk: %s\n", failure.message.c_str());
        return static_cast<int>(failure.status);
    }
    return static_cast<int>(status);
}

}  // namespace

int main(int argc, char **argv) {
    using velk::cli::ExitStatus;
    CLI::App app{
        "velk: drive a metered SAT-solver module: solve, generate, verify, batch, summarize, "
        "compare, plot, bench.",
        "velk"};
    app.set_version_flag("--version", velk::host::velk_build_description());
    app.footer(kFooter + velk::cli::exit_status_help());
    app.require_subcommand(1);
    const velk::cli::Command commands[] = {
        velk::cli::add_solve_command(app),       velk::cli::add_generate_command(app),
        velk::cli::add_verify_command(app),      velk::cli::add_batch_command(app),
        velk::cli::add_summarize_command(app),   velk::cli::add_compare_command(app),
        velk::cli::add_plot_command(app),        velk::cli::add_bench_command(app),
        velk::cli::add_module_help_command(app),
    };
    // "velk help [COMMAND]" is "velk [COMMAND] --help".
    std::vector<char *> words(argv, argv + argc);
    static char help_flag[] = "--help";
    if (argc >= 2 && std::string_view(argv[1]) == "help") {
        words.erase(words.begin() + 1);
        words.insert(words.begin() + (argc >= 3 ? 2 : 1), help_flag);
    }
    if (auto unknown =
            velk::cli::command_word_problem(app, static_cast<int>(words.size()), words.data())) {
        std::fprintf(stderr, "velk: %s\n", unknown->c_str());
        return static_cast<int>(ExitStatus::BadInput);
    }
    try {
        app.parse(static_cast<int>(words.size()), words.data());
    } catch (const CLI::ParseError &error) {
        // --help and --version end parsing with status 0.
        if (error.get_exit_code() == 0) {
            app.exit(error);
            return finish_output(ExitStatus::Unknown);
        }
        std::fprintf(stderr, "velk: %s (see '%s --help').\n",
                     velk::cli::plain_parse_message(error).c_str(), command_path(app).c_str());
        return static_cast<int>(ExitStatus::BadInput);
    }
    try {
        ExitStatus status = ExitStatus::Unknown;
        for (const velk::cli::Command &command : commands)
            if (command.app->parsed()) status = command.run();
        velk::host::flush_standard_output();
        return static_cast<int>(status);
    } catch (...) {
        velk::cli::CommandFailure failure = velk::cli::failure_of(std::current_exception());
        std::fprintf(stderr, "velk: %s\n", failure.message.c_str());
        return static_cast<int>(failure.status);
    }
}
