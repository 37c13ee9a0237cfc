#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "commands.h"
#include "host/lib/challenge_json.h"
#include "host/lib/module.h"
#include "host/lib/solve.h"

namespace velk::cli {

namespace {

struct SolveOptions {
    std::string challenge_path;
    std::string module_path = host::default_module_path();
    std::optional<int64_t> fuel;
    std::optional<std::string> hyperparameters;
    bool json = false;
};

std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw std::runtime_error("cannot read " + path);
    return text.str();
}

void run_solve(const SolveOptions &options) {
    host::ChallengeValue challenge =
        host::parse_challenge_json(read_file(options.challenge_path), options.challenge_path);
    host::Module module(options.module_path);
    host::SolveRequest request;
    request.challenge = &challenge;
    request.hyperparameters = options.hyperparameters;
    request.fuel = options.fuel;
    host::SolveOutcome outcome = host::solve(module, request);

    nlohmann::ordered_json out;
    out["reports"] = nlohmann::json::array();
    for (const auto &report : outcome.reports) out["reports"].push_back(host::assignment_text(report));
    out["error"] = outcome.error ? nlohmann::json(*outcome.error) : nlohmann::json(nullptr);
    out["fuel_remaining"] = outcome.after.fuel_remaining;
    out["runtime_signature"] = outcome.after.runtime_signature;
    out["total_memory_usage"] = outcome.after.total_memory_usage;
    out["curr_memory_usage"] = outcome.after.curr_memory_usage;
    out["max_memory_usage"] = outcome.after.max_memory_usage;
    std::printf("%s\n", out.dump(2).c_str());
}

}  // namespace

void add_solve_command(CLI::App &app) {
    auto options = std::make_shared<SolveOptions>();
    auto *command = app.add_subcommand("solve", "Solve one challenge with the module");
    command->add_option("--challenge", options->challenge_path, "Challenge file (JSON form)")
        ->required();
    command->add_option("--module", options->module_path, "Solver module to load")
        ->capture_default_str();
    command->add_option("--fuel", options->fuel, "Fuel budget stored before the call");
    command->add_option("--hyperparameters", options->hyperparameters,
                        "Hyperparameter text handed to the module (one JSON object)");
    command->add_flag("--json", options->json, "Print the outcome as one JSON object");
    command->callback([options] { run_solve(*options); });
}

}  // namespace velk::cli
