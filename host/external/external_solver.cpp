/*
 * Turns the user's solver options into an ExternalSolver, and each (file, seed number) pair into a
 * run request. prepare_external_solver settles on one template text, the user's command or a
 * profile's with its program filled in, and has prepare_solver_program parse it and find the
 * program. Seed range, output patterns and environment come from the profile even when the user's
 * command replaces its template. The files are hashed last, once both program paths are settled.
 * run_request then reads those fields and changes none.
 */
#include "host/external/external_solver.h"

#include <cstdlib>

#include "host/formats/escaped_text.h"
#include "host/formats/input_error.h"

namespace velk::host {

namespace {

// Filled in before the template is parsed. parse_solver_command does not know it, so a user's own
// command holding it is refused.
constexpr char kProgram[] = "{program}";

// `path` as one word of a template, quoted as the shell would.
std::string quoted_word(const std::string &path) {
    std::string word = "'";
    // A quote inside the path closes the quoted text, adds an escaped quote and opens it again:
    // a'b becomes 'a'\''b', which parse_solver_command reads back as the one word a'b.
    for (char c : path) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

std::string search_path() {
    const char *path = std::getenv("PATH");
    return path != nullptr ? path : "/usr/bin:/bin";
}

// The first of the profile's programs found on PATH.
std::string find_program(const SolverProfile &profile) {
    // Names go in the profile's order, each through the whole of PATH: the first name in the last
    // folder beats the second name in the first folder.
    for (const std::string &name : profile.programs) {
        try {
            return resolve_solver_program(name, search_path());
        } catch (const SolverExecError &) {}
    }
    std::string names;
    for (const std::string &name : profile.programs)
        names += (names.empty() ? "" : ", ") + escaped(name);
    throw SolverExecError("the solver " + profile.name +
                          " is not found in any folder of PATH (as " + names +
                          "): name its program with --solver-binary PATH.");
}

std::string filled(const std::string &text, const std::string &name, const std::string &value) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        // The value put in is not searched again, so a path that holds the placeholder's own text
        // stays as it is. `name` must not be empty, or `at` would stand still.
        if (text.compare(at, name.size(), name) == 0) {
            out += value;
            at += name.size();
        } else {
            out += text[at++];
        }
    }
    return out;
}

}  // namespace

uint64_t ExternalSolver::solver_seed(uint64_t seed_number) const {
    uint64_t seed = 0;
    // The sum can wrap past 64 bits and look small, so the overflow flag is tested before the
    // range. With offset 1 and largest 2147483647, seed number 2147483646 is handed over as
    // 2147483647, and 2147483647 is refused.
    if (__builtin_add_overflow(seed_number, seed_offset, &seed) || seed > largest_seed)
        throw InputError("seed number " + std::to_string(seed_number) + " is beyond what " +
                         profile.value_or("the solver") + " takes: it is handed seed number + " +
                         std::to_string(seed_offset) + ", at most " + std::to_string(largest_seed) +
                         ", and a larger one would repeat the run of a smaller.");
    return seed;
}

ExternalRunRequest ExternalSolver::run_request(const std::string &file,
                                               uint64_t seed_number) const {
    ExternalRunRequest request;
    uint64_t seed = solver_seed(seed_number);
    request.program = program.path;
    request.arguments = solver_arguments(program.command, file, seed, max_flips);
    if (program.command.reads_stdin) request.standard_input = file;
    for (const auto &[name, value] : environment) {
        // {seed} stands for the seed with its offset, as in the arguments: at offset 1, seed
        // number 4 turns "x{seed}" into "x5". {flips} becomes empty text when no limit was given.
        std::string text = filled(value, "{seed}", std::to_string(seed));
        text = filled(text, "{flips}", max_flips ? std::to_string(*max_flips) : "");
        request.environment.push_back(name + "=" + text);
    }
    request.patterns = patterns;
    return request;
}

ExternalSolver prepare_external_solver(const ExternalSolverOptions &options) {
    ExternalSolver solver;
    std::optional<SolverProfile> profile;
    if (options.profile) {
        std::map<std::string, SolverProfile> profiles = solver_profiles(options.profiles_file);
        auto found = profiles.find(*options.profile);
        if (found == profiles.end()) {
            std::string names;
            for (const auto &[name, ignored] : profiles)
                names += (names.empty() ? "" : ", ") + name;
            throw InputError("--solver: velk has no profile of '" + escaped(*options.profile) +
                             "' (it has " + names + "; --solver-profiles FILE adds more).");
        }
        profile = found->second;
    } else if (options.profiles_file) {
        throw InputError("--solver-profiles adds profiles for --solver NAME: name one.");
    }
    if (!options.command && !profile)
        throw InputError("name the solver: --solver NAME or --solver-command TEMPLATE.");
    std::string text;
    if (options.command) {
        text = *options.command;
    } else {
        std::optional<std::string> chosen =
            options.max_flips ? profile->command_with_flips : profile->command;
        if (!chosen)
            throw InputError("--max-flips: " + profile->name +
                             "'s profile gives no flip limit (its \"command_with_flips\").");
        std::string program = options.binary ? *options.binary : find_program(*profile);
        text = filled(*chosen, kProgram, quoted_word(program));
    }
    solver.program = prepare_solver_program(text);
    if (solver.program.command.takes_flips && !options.max_flips)
        throw InputError("the solver command " + quoted_command(text) +
                         " holds {flips}: give the flip limit with --max-flips N.");
    if (options.max_flips && !solver.program.command.takes_flips)
        throw InputError("--max-flips needs a command that takes it: put {flips} in it.");
    solver.max_flips = options.max_flips;
    if (profile) {
        solver.profile = profile->name;
        solver.patterns = profile->patterns;
        solver.seed_offset = profile->seed_offset;
        solver.largest_seed = profile->largest_seed;
        solver.environment = profile->environment;
    }
    // Comes after the profile's patterns are in place, since it replaces their flips pattern and
    // keeps the rest.
    if (options.flips_pattern)
        solver.patterns = with_flips_pattern(solver.patterns, *options.flips_pattern);
    solver.search_program = solver.program.path;
    solver.declared = profile && !options.command;
    // With a command, --solver-binary does not change what is started: it names the program whose
    // hash stands for the search.
    if (options.binary && options.command) {
        solver.search_program = resolve_solver_program(*options.binary, search_path());
        solver.declared = true;
    }
    // The digests the lines record are those of the files watched.
    solver.files = std::make_shared<SolverFiles>(solver.program.command, solver.program.path,
                                                 solver.search_program);
    // Replaces the hash prepare_solver_program took in an earlier read, so that the recorded hash
    // and the watched fingerprint come from the same read.
    solver.program.sha256 = solver.files->program_sha256();
    solver.search_sha256 = solver.files->search_sha256();
    return solver;
}

}  // namespace velk::host
