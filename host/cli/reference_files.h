// velk's manual pages and shell completions, written from the same
// command tree that --help prints, so that neither can say other than the
// help does. The tree's files (docs/man/, completions/) are these, kept
// current by scripts/reference_files.sh.
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <string_view>

namespace velk::cli {

// The manual page of `command`, a subcommand of `app` (velk-COMMAND(1)),
// or of velk itself when `command` is `app` (velk(1)), in man(7) form.
std::string manual_page(const CLI::App &app, const CLI::App &command);

// Completions of velk's commands and their options: option values that
// name files (FILE, PATH, DIR) and positional arguments complete as files.
std::string bash_completion(const CLI::App &app);
std::string zsh_completion(const CLI::App &app);
std::string fish_completion(const CLI::App &app);

// Writes velk.1, velk-COMMAND.1 for every command, velk.bash, _velk and
// velk.fish into the folder `folder` (which must exist). Throws
// OutputError (output_file.h) when one cannot be written.
void write_reference_files(const CLI::App &app, std::string_view folder);

}  // namespace velk::cli
