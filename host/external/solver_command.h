// An external solver's command line, given as one template text: split into
// words as a POSIX shell splits them, but with nothing expanded, and the
// placeholders {file} and {seed} filled in per (instance, seed) pair.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/supervise/supervision_error.h"

namespace velk::host {

struct SolverCommand {
    // The template as the user gave it (what result lines record).
    std::string text;
    // Its words, quotes and escapes resolved, placeholders still in place.
    std::vector<std::string> words;
    // It holds {stdin}: the instance file goes to the program's standard
    // input (the word itself is left out of the arguments).
    bool reads_stdin = false;
    // It holds {flips}: a flip limit is needed to run it.
    bool takes_flips = false;
};

// Splits `text`: blanks (space, tab, line break) separate words; '...'
// keeps everything between the quotes as it is; "..." too, except that a
// backslash before ", \, $, ` or a line break stands for that character;
// outside quotes a backslash stands for the next character. Nothing else
// is special: no variables, globs, tildes, pipes or redirections. The
// placeholders are {file} (the instance's path), a word of its own, and
// {seed} (the seed number, in decimal) and {flips} (the flip limit), anywhere
// within words; {stdin}, a word of its own, hands the file over on standard
// input instead (one of {file} and {stdin} is needed). Throws
// InputError with one sentence when the text is empty, a quote is left
// open, it ends in a lone backslash, a {word} is no placeholder, or {file}
// is missing or inside a word.
SolverCommand parse_solver_command(const std::string &text);

// The command's words with the placeholders filled in; a path that starts
// with '-' is given as "./PATH", so that no program takes it for an option.
std::vector<std::string> solver_arguments(const SolverCommand &command,
                                          const std::string &instance_path, uint64_t seed_number,
                                          std::optional<uint64_t> flips = std::nullopt);

// The program the command runs: its first word as a path when it holds a
// '/', else the first executable file of that name in the folders of
// `search_path` (as PATH lists them; an empty entry is the current
// folder). Throws SolverExecError naming the program when none is found,
// and for a bare name when `search_path` is empty (no folder to look in).
std::string resolve_solver_program(const std::string &program, const std::string &search_path);

// A solver command ready to run: its template, the program file it starts
// (found as resolve_solver_program finds it, in $PATH) and that file's
// SHA-256, which result lines record.
struct SolverProgram {
    SolverCommand command;
    std::string path;
    std::string sha256;
};

// Throws InputError for a template parse_solver_command refuses, and
// SolverExecError when the program is not found or cannot be read.
SolverProgram prepare_solver_program(const std::string &text);

// A solver program that cannot be started (none of that name, or not an
// executable of this machine): every run of the command would fail alike.
// Exit status as a process that could not be started.
class SolverExecError : public SupervisionError {
public:
    using SupervisionError::SupervisionError;
};

}  // namespace velk::host
