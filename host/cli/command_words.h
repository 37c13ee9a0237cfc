// What velk says about the words of its command line that CLI11 would
// report in its own terms: an unknown command or option, an option given
// twice.
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>

namespace velk::cli {

// When the command line names no command of `app`, or its first word (not an
// option) is none of them, the sentence that says so, lists the commands and
// suggests the nearest.
std::optional<std::string> command_word_problem(const CLI::App &app, int argc, char **argv);

// When a word of the command's part of the command line looks like an
// option (a leading '-') and is none of the command's, the sentence that
// names it and suggests the nearest option when it looks like a slip, so
// that the parser does not blame the words around it instead.
std::optional<std::string> option_word_problem(const CLI::App &app, int argc, char **argv);

// The parser's complaint in plain words.
std::string plain_parse_message(const CLI::ParseError &error);

}  // namespace velk::cli
