// velk generate: the challenge a seed and a track define, as JSON or DIMACS.
#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "commands.h"
#include "host/campaigns/generate.h"
#include "host/formats/challenge_json.h"
#include "host/formats/dimacs_writer.h"
#include "host/formats/input_error.h"
#include "host/formats/output_file.h"
#include "host/formats/seed_text.h"
#include "host/formats/track_text.h"

namespace velk::cli {

namespace {

constexpr char kFooter[] = R"(
The instance is built by the same generator the module carries, so the same
seed and track give the same challenge everywhere. The DIMACS form carries
the seed in a "c seed <64 hex>" line, which velk solve reads back. Seed
number i (--seed 3) is the 32-byte little-endian encoding of i, the seed of
batch seed i; 64 hex digits give the seed bytes themselves.

Examples:
  velk generate --track num_variables=50,clause_ratio_permille=4267 --format dimacs --output c.cnf
  velk generate --seed 1 \
      --track num_variables=50,clause_ratio_permille=4267 --format dimacs | velk solve - --fuel 100000000)";

struct GenerateOptions {
    std::optional<std::string> seed;
    std::string track;
    std::string format = "json";
    std::string output;
};

ExitStatus run_generate(const GenerateOptions &options) {
    host::Seed seed{};
    if (options.seed) {
        try {
            seed = host::parse_seed_argument(*options.seed);
        } catch (const std::invalid_argument &error) {
            throw host::InputError(std::string("--seed: ") + error.what() + ".");
        }
    }
    host::Track track = host::parse_track(options.track);
    if (!options.output.empty()) host::check_output_file(options.output);
    host::ChallengeValue challenge = host::generate_challenge(seed, track);
    std::string text;
    if (options.format == "dimacs") {
        std::ostringstream out;
        host::write_dimacs(out, challenge);
        text = out.str();
    } else {
        text = host::challenge_json(challenge);
    }
    if (options.output.empty())
        host::write_standard_output(text);
    else
        host::write_output_file(options.output, text);
    return ExitStatus::Unknown;
}

}  // namespace

Command add_generate_command(CLI::App &app) {
    auto options = std::make_shared<GenerateOptions>();
    auto *command = app.add_subcommand("generate", "Generate the challenge of a seed and a track");
    command->footer(kFooter);
    command
        ->add_option(
            "--seed", options->seed,
            "Seed number i (i little-endian, as batch seed i) or 64 hex digits (default: 0)")
        ->type_name("SEED");
    command->add_option("--track", options->track, "num_variables=N,clause_ratio_permille=R")
        ->type_name("TRACK")
        ->required();
    command->add_option("--format", options->format, "Output form: json or dimacs")
        ->type_name("FORMAT")
        ->check(CLI::IsMember({"json", "dimacs"}).description(""))
        ->capture_default_str();
    command
        ->add_option("--output", options->output,
                     "Write to FILE instead of standard output (a regular file whole or not "
                     "at all; a device or FIFO in place)")
        ->type_name("FILE");
    return Command{command, [options] { return run_generate(*options); }};
}

}  // namespace velk::cli
