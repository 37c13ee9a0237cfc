/*
 * Turns one JSON result line into values that can be compared and text that can be shown.
 * result_figures is the strict reader: it checks the kinds of what it reads and throws on a bad
 * one. The configuration and runner functions instead read through text_of, which accepts any kind
 * and gives "" for an absent field, so they reject nothing. Throughout, a non-empty
 * "solver_command" is what marks a line as an external solver's rather than a module's. No state
 * is kept between calls.
 */
#include "host/campaigns/result_figures.h"

#include <tuple>

#include "host/formats/escaped_text.h"
#include "host/formats/input_error.h"

namespace velk::host {

namespace {

// Missing and null both become "". A string comes back without its quotes and any other value as
// its JSON text, so 30 and "30" read alike, but 30 and 30.0 differ and would make two
// configurations unequal.
std::string text_of(const nlohmann::json &line, const char *name) {
    auto field = line.find(name);
    if (field == line.end() || field->is_null()) return "";
    return field->is_string() ? field->get<std::string>() : field->dump();
}

}  // namespace

ResultFigures result_figures(const nlohmann::json &line, const std::string &where) {
    // Only builds the error; each caller has to throw it.
    auto bad = [&](const std::string &why) { return InputError(where + ": " + why + "."); };
    if (!line.is_object()) throw bad("a result line must be a JSON object");
    ResultFigures figures;
    auto status = line.find("status");
    if (status == line.end() || !status->is_string())
        throw bad("the field \"status\" must be a string");
    figures.status = status->get<std::string>();
    // Returning early leaves the optional empty, which keeps an unmeasured figure distinct from a
    // measured 0. The kind is tested before the value, because get<double>() on a string would
    // throw the JSON library's own exception instead of InputError.
    auto figure = [&](const char *name, std::optional<double> &value) {
        auto field = line.find(name);
        if (field == line.end() || field->is_null()) return;
        if (!field->is_number() || field->get<double>() < 0)
            throw bad(std::string("the field \"") + name +
                      "\" must be a number of at least 0, or null");
        value = field->get<double>();
    };
    figure("fuel_used", figures.fuel_used);
    figure("wall_seconds", figures.wall_seconds);
    figure("cpu_seconds", figures.cpu_seconds);
    figure("peak_rss_bytes", figures.peak_rss_bytes);
    figure("flips", figures.flips);
    return figures;
}

const char *solved_rule_name(SolvedRule rule) {
    return rule == SolvedRule::Satisfiable ? "sat" : "sat+unsat";
}

SolvedRule parse_solved_rule(const std::string &name) {
    // Matches against solved_rule_name, so the spellings stay in one place. The match is exact,
    // and a new rule is accepted only once it is added to this list.
    for (SolvedRule rule : {SolvedRule::Satisfiable, SolvedRule::SatisfiableOrUnsatisfiable})
        if (name == solved_rule_name(rule)) return rule;
    throw InputError(
        "--solved must be sat (a model velk checked) or sat+unsat (that, or a claim "
        "of unsatisfiability), not '" +
        escaped(name) + "'.");
}

std::string solved_rule_text(SolvedRule rule) {
    return rule == SolvedRule::Satisfiable
               ? "a model velk checked (--solved sat)"
               : "a model velk checked, or an unchecked claim of unsatisfiability (--solved "
                 "sat+unsat)";
}

// Both returns fill Configuration by position, in the order its fields are declared. Nearly every
// field is a string, so a swapped pair would still compile.
Configuration result_configuration(const nlohmann::json &line) {
    std::string command = text_of(line, "solver_command");
    std::string timeout = text_of(line, "timeout");
    if (!command.empty()) {
        // The files the command names beyond its program are of its build.
        std::string files = text_of(line, "solver_files_sha256");
        return {text_of(line, "solver_sha256") + (files.empty() ? "" : " + files " + files),
                command,
                "",
                "",
                "",
                timeout,
                text_of(line, "max_tries"),
                text_of(line, "cpu_limit")};
    }
    std::string build = text_of(line, "module_sha256");
    // A line without a build hash is identified by its module path, so it never equals a line that
    // records the hash.
    return {build.empty() ? text_of(line, "module") : build,
            "",
            text_of(line, "fuel_budget"),
            text_of(line, "hyperparameters_sha256"),
            text_of(line, "hyperparameters"),
            timeout,
            text_of(line, "max_tries"),
            text_of(line, "cpu_limit")};
}

// Each part brings its own leading comma, so the result can follow any text: a timeout of 30 and 4
// tries give ", timeout 30 s, tries 4".
std::string limits_text(const Configuration &configuration) {
    std::string text;
    if (!configuration.timeout.empty()) text += ", timeout " + configuration.timeout + " s";
    if (!configuration.cpu_limit.empty()) text += ", CPU limit " + configuration.cpu_limit + " s";
    if (!configuration.max_tries.empty()) text += ", tries " + configuration.max_tries;
    return text;
}

std::string configuration_text(const Configuration &configuration) {
    auto known = [](const std::string &text) { return text.empty() ? "unknown" : text; };
    if (!configuration.solver_command.empty())
        return "solver command " + quoted_command(configuration.solver_command) + " (program " +
               known(configuration.module) + ")" + limits_text(configuration);
    std::string text =
        "module " + known(configuration.module) + ", budget " + known(configuration.budget);
    if (!configuration.hyperparameters_sha256.empty())
        text += ", hyperparameters " + escaped(configuration.hyperparameters);
    return text + limits_text(configuration);
}

std::string runner_label(const nlohmann::json &line) {
    auto file_name = [](const std::string &path) {
        size_t slash = path.find_last_of('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    };
    std::string command = text_of(line, "solver_command");
    if (!command.empty()) {
        // Splits the program from its arguments: "/opt/bin/cadical -q {file}" becomes "cadical -q
        // {file}". With no blank, the arguments must be skipped, since substr(npos) would throw.
        size_t space = command.find_first_of(" \t");
        std::string program = text_of(line, "solver_program");
        return escaped(file_name(program.empty() ? command.substr(0, space) : program) +
                       (space == std::string::npos ? "" : command.substr(space)));
    }
    std::string name = file_name(text_of(line, "module"));
    std::string build = text_of(line, "module_sha256");
    if (!build.empty()) name += " " + build.substr(0, 8);
    std::string settings = text_of(line, "hyperparameters_sha256");
    if (!settings.empty()) name += ", settings " + settings.substr(0, 8);
    return name.empty() ? "unknown module" : escaped(name);
}

// The first name found wins: profile, then solver program, then module. Two builds of one module
// share a short name, so it cannot tell them apart.
std::string runner_short_name(const nlohmann::json &line) {
    std::string profile = text_of(line, "solver_profile");
    if (!profile.empty()) return escaped(profile);
    auto file_name = [](const std::string &path) {
        size_t slash = path.find_last_of('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    };
    std::string command = text_of(line, "solver_command");
    if (!command.empty()) {
        std::string program = text_of(line, "solver_program");
        return escaped(
            file_name(program.empty() ? command.substr(0, command.find_first_of(" \t")) : program));
    }
    std::string module = file_name(text_of(line, "module"));
    return module.empty() ? "unknown module" : escaped(module);
}

bool runner_named(const std::string &label, const std::string &name) {
    // The size test comes first so that label[name.size()] is a real character. "cadical" chooses
    // "cadical -q" but not "cadical2 -q".
    return label == name || (label.size() > name.size() &&
                             label.compare(0, name.size(), name) == 0 && label[name.size()] == ' ');
}

}  // namespace velk::host
