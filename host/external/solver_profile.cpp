/*
 * Reads solver profiles from JSON into a map keyed by name. velk's own profiles and a user's file
 * take the same path: add_profiles parses the text, and read_profile checks one entry and builds
 * its SolverProfile, so both obey the same rules. Regular expressions are compiled at this point,
 * while command templates are stored as text and parsed later. Malformed JSON or a bad profile
 * ends the loading with an InputError that names the source. with_flips_pattern serves a later
 * step, giving a chosen profile's patterns another flips pattern.
 */
#include "host/external/solver_profile.h"

#include <nlohmann/json.hpp>

#include "host/formats/escaped_text.h"
#include "host/formats/input_error.h"
#include "host/formats/input_file.h"

namespace velk::host {

namespace {

// The solvers researchers run most: three local searches and four CDCL
// solvers that Debian packages. Seeds: probSAT and walksat seed the C
// library's generator, for which 0 and 1 are one seed, so they start at 1;
// minisat's seed is a positive double, exact up to 2^53.
constexpr char kProfiles[] = R"json({
  "yalsat": {
    "programs": ["yalsat"],
    "command": "{program} -v {file} {seed}",
    "command_with_flips": "{program} -v {file} {seed} {flips}",
    "seeds": {"offset": 0, "largest": 2147483647},
    "flips": "^c ([0-9]+) flips,",
    "claims": {"^s CURRENT BEST$": "unknown"}
  },
  "probsat": {
    "programs": ["probSAT", "probsat"],
    "command": "{program} -a --runs 1 {file} {seed}",
    "command_with_flips": "{program} -a --runs 1 --maxflips {flips} {file} {seed}",
    "seeds": {"offset": 1, "largest": 2147483647},
    "flips": "^c numFlips\\s*:\\s*([0-9]+)"
  },
  "walksat": {
    "programs": ["walksat"],
    "command": "{program} -seed {seed} -tries 1 -solcnf {stdin}",
    "command_with_flips": "{program} -seed {seed} -cutoff {flips} -tries 1 -solcnf {stdin}",
    "seeds": {"offset": 1, "largest": 2147483647},
    "flips": "^total flips = ([0-9]+)$",
    "claims": {"^ASSIGNMENT FOUND$": "satisfiable", "^ASSIGNMENT NOT FOUND$": "unknown"}
  },
  "cadical": {
    "programs": ["cadical"],
    "command": "{program} -q --seed={seed} {file}",
    "seeds": {"offset": 0, "largest": 2000000000}
  },
  "minisat": {
    "programs": ["minisat"],
    "command": "{program} -verb=0 -rnd-init -rnd-seed={seed} {file} /dev/stdout",
    "seeds": {"offset": 1, "largest": 9007199254740992},
    "claims": {"^(SAT|SATISFIABLE)$": "satisfiable", "^(UNSAT|UNSATISFIABLE)$": "unsatisfiable",
               "^INDETERMINATE$": "unknown"},
    "bare_values": true
  },
  "picosat": {
    "programs": ["picosat"],
    "command": "{program} -s {seed} {file}",
    "seeds": {"offset": 0, "largest": 2147483647}
  },
  "cryptominisat": {
    "programs": ["cryptominisat5", "cryptominisat"],
    "command": "{program} --verb 0 --random {seed} {file}",
    "seeds": {"offset": 0, "largest": 2147483647}
  }
})json";

// The most a profile file may hold.
constexpr uint64_t kProfileFileLimit = uint64_t{1} << 20;

// Turns the library's own exception into the InputError used for bad input. `where` opens the
// message, so the user learns which source and solver, or which option, holds the pattern.
std::regex compiled(const std::string &pattern, const std::string &where) {
    try {
        return std::regex(pattern, std::regex::ECMAScript);
    } catch (const std::regex_error &error) {
        throw InputError(where + ": '" + escaped(pattern) + "' is no regular expression (" +
                         error.what() + ").");
    }
}

std::regex flips_regex(const std::string &pattern, const std::string &where) {
    std::regex regex = compiled(pattern, where);
    // mark_count counts capturing groups alone: "(a|b) ([0-9]+)" has two and is refused, "(?:a|b)
    // ([0-9]+)" has one and passes. Claims skip this check, so minisat's "^(SAT|SATISFIABLE)$" may
    // use a group for its alternatives.
    if (regex.mark_count() != 1)
        throw InputError(where + ": '" + escaped(pattern) +
                         "' must hold exactly one capture group, the flips' digits.");
    return regex;
}

SolverProfile read_profile(const std::string &name, const nlohmann::json &value,
                           const std::string &source) {
    std::string where = source + ", solver '" + escaped(name) + "'";
    auto bad = [&](const std::string &what) { return InputError(where + ": " + what + "."); };
    if (!value.is_object()) throw bad("a profile is a JSON object");
    static const char *const kMembers[] = {"programs", "command",     "command_with_flips",
                                           "seeds",    "environment", "flips",
                                           "claims",   "bare_values"};
    // An unknown member is an error rather than ignored: "flip" written for "flips" would
    // otherwise silently leave the profile without its flips pattern.
    for (const auto &[member, ignored] : value.items()) {
        bool known = false;
        for (const char *each : kMembers) known = known || member == each;
        if (!known) throw bad("'" + escaped(member) + "' is no member of a profile");
    }
    // An absent member gives none, but one that is present with another type, null included, is an
    // error.
    auto text = [&](const char *member) -> std::optional<std::string> {
        auto field = value.find(member);
        if (field == value.end()) return std::nullopt;
        if (!field->is_string()) throw bad(std::string("\"") + member + "\" must be a string");
        return field->get<std::string>();
    };
    SolverProfile profile;
    profile.name = name;
    auto programs = value.find("programs");
    if (programs == value.end() || !programs->is_array() || programs->empty())
        throw bad("\"programs\" must list the program's names");
    // The order of the list is kept, since find_program takes the first name it finds.
    for (const auto &program : *programs) {
        if (!program.is_string() || program.get<std::string>().empty())
            throw bad("\"programs\" must list names, each a string");
        profile.programs.push_back(program.get<std::string>());
    }
    std::optional<std::string> command = text("command");
    if (!command) throw bad("\"command\" is needed");
    // Quotes and placeholders in the template are not checked here: a bad one is reported once the
    // profile is chosen and its command is parsed.
    profile.command = *command;
    profile.command_with_flips = text("command_with_flips");
    if (auto seeds = value.find("seeds"); seeds != value.end()) {
        if (!seeds->is_object()) throw bad("\"seeds\" must be an object");
        for (const auto &[member, number] : seeds->items()) {
            if (member != "offset" && member != "largest")
                throw bad("\"seeds\" holds \"offset\" and \"largest\", not '" + escaped(member) +
                          "'");
            // The parser gives an unsigned number for a whole number from 0 to 2^64 - 1; -1, 1.0
            // and larger numbers get another type and are refused. The member's name was checked
            // above, so what is not "offset" is "largest". One left out keeps its default.
            if (!number.is_number_unsigned())
                throw bad("\"seeds\" \"" + member + "\" must be a whole number, at least 0");
            (member == "offset" ? profile.seed_offset : profile.largest_seed) =
                number.get<uint64_t>();
        }
    }
    if (auto environment = value.find("environment"); environment != value.end()) {
        if (!environment->is_object()) throw bad("\"environment\" must be an object");
        for (const auto &[variable, template_text] : environment->items()) {
            // run_request joins name and text with '=', so a name holding one would set another
            // variable: "A=B" with the text "c" gives "A=B=c", which sets A.
            if (variable.empty() || variable.find('=') != std::string::npos ||
                !template_text.is_string())
                throw bad("\"environment\" maps variable names to strings");
            profile.environment.emplace_back(variable, template_text.get<std::string>());
        }
    }
    // Made even when the profile gives no pattern at all, so the patterns of a profile read here
    // are not null.
    auto patterns = std::make_shared<OutputPatterns>();
    if (std::optional<std::string> flips = text("flips")) {
        patterns->flips = flips_regex(*flips, where);
        // The text is kept beside the compiled form because std::regex cannot give its pattern
        // back.
        profile.flips_pattern = flips;
    }
    if (auto claims = value.find("claims"); claims != value.end()) {
        if (!claims->is_object()) throw bad("\"claims\" must be an object");
        // nlohmann::json keeps an object's members sorted by key, so the claims are stored in the
        // order of their pattern text, not in that of the file.
        for (const auto &[pattern, claim] : claims->items()) {
            std::string word = claim.is_string() ? claim.get<std::string>() : "";
            ClaimedStatus status;
            if (word == "satisfiable")
                status = ClaimedStatus::Satisfiable;
            else if (word == "unsatisfiable")
                status = ClaimedStatus::Unsatisfiable;
            else if (word == "unknown")
                status = ClaimedStatus::Unknown;
            else
                throw bad("a claim is \"satisfiable\", \"unsatisfiable\" or \"unknown\"");
            patterns->claims.emplace_back(compiled(pattern, where), status);
        }
    }
    if (auto bare = value.find("bare_values"); bare != value.end()) {
        if (!bare->is_boolean()) throw bad("\"bare_values\" must be true or false");
        patterns->bare_values = bare->get<bool>();
    }
    profile.patterns = std::move(patterns);
    return profile;
}

void add_profiles(std::map<std::string, SolverProfile> &profiles, const std::string &text,
                  const std::string &source) {
    // With exceptions switched off, malformed text gives a discarded value, which shares one
    // message with JSON that is no object.
    nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object())
        throw InputError(source + " is no JSON object of solver profiles.");
    // An entry replaces one of the same name whole, with no merging: a user's "minisat" without
    // "seeds" or "claims" does not inherit velk's.
    for (const auto &[name, value] : document.items())
        profiles[name] = read_profile(name, value, source);
}

}  // namespace

std::map<std::string, SolverProfile> solver_profiles(const std::optional<std::string> &user_file) {
    std::map<std::string, SolverProfile> profiles;
    // Loaded first, so that a user's profile of the same name wins. The user's file is then
    // checked in full: a mistake in a profile that was not chosen is refused too.
    add_profiles(profiles, kProfiles, "velk's solver profiles");
    if (user_file)
        add_profiles(profiles, read_input_file(*user_file, kProfileFileLimit),
                     input_name(*user_file));
    return profiles;
}

std::shared_ptr<const OutputPatterns> with_flips_pattern(
    const std::shared_ptr<const OutputPatterns> &patterns, const std::string &flips) {
    // Works on a copy, because the given patterns are shared and must stay as they were; the
    // claims and bare_values carry over. Without a profile the pointer is null and the patterns
    // start from their defaults.
    auto changed =
        patterns ? std::make_shared<OutputPatterns>(*patterns) : std::make_shared<OutputPatterns>();
    changed->flips = flips_regex(flips, "--solver-flips");
    return changed;
}

}  // namespace velk::host
