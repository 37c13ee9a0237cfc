#include "host/external/solver_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "host/formats/content_hash.h"
#include "host/formats/escaped_text.h"
#include "host/formats/input_error.h"

namespace velk::host {

namespace {

constexpr char kFile[] = "{file}";
constexpr char kSeed[] = "{seed}";
constexpr char kStdin[] = "{stdin}";
constexpr char kFlips[] = "{flips}";

[[noreturn]] void refuse(const std::string &text, const std::string &problem) {
    throw InputError("the solver command " + quoted_command(text) + " " + problem + ".");
}

bool is_placeholder_char(char c) { return (c >= 'a' && c <= 'z') || c == '_'; }

// Each {word} of lowercase letters and underscores must be a placeholder,
// so that a misspelt one ({instance}, {File}) is caught before any run
// rather than handed to the solver as it is. Other braces are plain text.
void check_placeholders(const std::string &text, const std::string &word) {
    for (size_t open = word.find('{'); open != std::string::npos; open = word.find('{', open + 1)) {
        size_t end = open + 1;
        while (end < word.size() && is_placeholder_char(word[end])) ++end;
        if (end == open + 1 || end >= word.size() || word[end] != '}') continue;
        std::string name = word.substr(open, end - open + 1);
        if (name != kFile && name != kSeed && name != kStdin && name != kFlips)
            refuse(text, "holds " + name +
                             ", which is no placeholder (they are {file}, {stdin}, {seed} and "
                             "{flips})");
    }
}

bool is_executable_file(const std::string &path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

}  // namespace

SolverCommand parse_solver_command(const std::string &text) {
    SolverCommand command{text, {}};
    std::string word;
    bool in_word = false;
    enum class Quote { None, Single, Double } quote = Quote::None;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quote == Quote::Single) {
            if (c == '\'')
                quote = Quote::None;
            else
                word += c;
            continue;
        }
        if (quote == Quote::Double) {
            if (c == '"') {
                quote = Quote::None;
            } else if (c == '\\' && i + 1 < text.size() &&
                       std::string_view("\"\\$`\n").find(text[i + 1]) != std::string_view::npos) {
                // A quoted line continuation vanishes, as in the shell.
                if (text[++i] != '\n') word += text[i];
            } else {
                word += c;
            }
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n') {
            if (in_word) command.words.push_back(std::move(word));
            word.clear();
            in_word = false;
            continue;
        }
        in_word = true;
        if (c == '\'') {
            quote = Quote::Single;
        } else if (c == '"') {
            quote = Quote::Double;
        } else if (c == '\\') {
            if (i + 1 == text.size()) refuse(text, "ends in a lone backslash");
            // An escaped line break joins the lines, as in the shell.
            if (text[++i] != '\n') word += text[i];
        } else {
            word += c;
        }
    }
    if (quote != Quote::None)
        refuse(text, quote == Quote::Single ? "leaves a ' open" : "leaves a \" open");
    if (in_word) command.words.push_back(std::move(word));
    if (command.words.empty()) refuse(text, "names no program");
    bool names_file = false;
    for (const std::string &each : command.words) {
        check_placeholders(text, each);
        names_file = names_file || each.find(kFile) != std::string::npos;
        command.takes_flips = command.takes_flips || each.find(kFlips) != std::string::npos;
        if (each.find(kStdin) != std::string::npos && each != kStdin)
            refuse(text, "holds {stdin} inside the word '" + escaped(each) +
                             "': it is a word of its own, which hands the file over on standard "
                             "input");
        command.reads_stdin = command.reads_stdin || each == kStdin;
    }
    if (command.words[0].find('{') != std::string::npos &&
        (command.words[0].find(kFile) != std::string::npos ||
         command.words[0].find(kSeed) != std::string::npos ||
         command.words[0].find(kStdin) != std::string::npos ||
         command.words[0].find(kFlips) != std::string::npos))
        refuse(text, "holds a placeholder in its program, the first word");
    if (!names_file && !command.reads_stdin)
        refuse(text,
               "does not name the instance: put {file} where the solver takes its file, or "
               "{stdin} to hand it over on standard input");
    // A file's name may hold any byte but '/' and NUL: inside a word it can
    // meet a shell that reads that word as code (sh -c 'cat {file}'), or
    // glue onto an option. As a word of its own it reaches the program as
    // one argument, whatever it holds. A seed is decimal digits, safe
    // anywhere (--seed={seed}).
    for (const std::string &each : command.words)
        if (each.find(kFile) != std::string::npos && each != kFile)
            refuse(text, "holds {file} inside the word '" + escaped(each) +
                             "', where a file's name could be read as code or as part of an "
                             "option; give {file} as a word of its own, and a shell its "
                             "argument: sh -c '... \"$1\"' sh {file}");
    return command;
}

std::vector<std::string> solver_arguments(const SolverCommand &command,
                                          const std::string &instance_path, uint64_t seed_number,
                                          std::optional<uint64_t> flips) {
    std::vector<std::string> arguments;
    for (const std::string &word : command.words)
        if (word != kStdin) arguments.push_back(word);
    std::string seed = std::to_string(seed_number);
    std::string flip_limit = flips ? std::to_string(*flips) : std::string();
    // A file named "-rf.cnf" must not reach the program as an option.
    std::string file = instance_path.compare(0, 1, "-") == 0 ? "./" + instance_path : instance_path;
    // One pass per placeholder: a path holding "{seed}" stays the path.
    for (size_t i = 1; i < arguments.size(); ++i) {
        std::string &word = arguments[i];
        std::string filled;
        for (size_t at = 0; at < word.size();) {
            if (word.compare(at, sizeof kFile - 1, kFile) == 0) {
                filled += file;
                at += sizeof kFile - 1;
            } else if (word.compare(at, sizeof kSeed - 1, kSeed) == 0) {
                filled += seed;
                at += sizeof kSeed - 1;
            } else if (word.compare(at, sizeof kFlips - 1, kFlips) == 0) {
                filled += flip_limit;
                at += sizeof kFlips - 1;
            } else {
                filled += word[at++];
            }
        }
        word = std::move(filled);
    }
    return arguments;
}

std::string resolve_solver_program(const std::string &program, const std::string &search_path) {
    if (program.find('/') != std::string::npos) {
        if (is_executable_file(program)) return program;
        throw SolverExecError("the solver program " + escaped(program) +
                              " is not an executable file.");
    }
    // An empty PATH names no folder; taking it for the current one would
    // run whatever file of that name lies where velk was started.
    if (search_path.empty())
        throw SolverExecError("the solver program " + escaped(program) +
                              " is a bare name and PATH is empty: give it as a path (./" +
                              escaped(program) + " or /usr/bin/" + escaped(program) + ").");
    for (size_t start = 0;;) {
        size_t end = search_path.find(':', start);
        std::string folder = search_path.substr(start, end - start);
        std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
        if (is_executable_file(candidate)) return candidate;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    throw SolverExecError("the solver program " + escaped(program) +
                          " is not found in any folder of PATH.");
}

SolverProgram prepare_solver_program(const std::string &text) {
    SolverProgram program{parse_solver_command(text), {}, {}};
    // Where exec would look without a PATH.
    const char *search_path = std::getenv("PATH");
    program.path = resolve_solver_program(program.command.words[0],
                                          search_path != nullptr ? search_path : "/usr/bin:/bin");
    try {
        program.sha256 = file_sha256_hex(program.path);
    } catch (const InputError &error) {
        // Executable but unreadable: it could run, but not be told apart.
        throw SolverExecError(error.what());
    }
    return program;
}

}  // namespace velk::host
