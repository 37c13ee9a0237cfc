// velk generate: the challenge a seed and a track define, as JSON or DIMACS;
// or a uniform random k-SAT instance, as DIMACS.
#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "commands.h"
#include "host/campaigns/generate.h"
#include "host/campaigns/uniform_ksat.h"
#include "host/formats/challenge_json.h"
#include "host/formats/dimacs_writer.h"
#include "host/formats/escaped_text.h"
#include "host/formats/input_error.h"
#include "host/formats/output_file.h"
#include "host/formats/seed_text.h"
#include "host/formats/text_words.h"
#include "host/formats/track_text.h"

namespace velk::cli {

namespace {

// Printed by CLI11 after the option list. It is a raw string, so the quotes and the trailing
// backslash in the second example reach the user as typed. The recipe for the draws is a contract
// with programs that repeat them, so it has to change together with the uniform generator.
constexpr char kFooter[] = R"(
The instance is built by the same generator the module carries, so the same
seed and track give the same challenge everywhere. The DIMACS form carries
the seed in a "c seed <64 hex>" line, which velk solve reads back. Seed
number i (--seed 3) is the 32-byte little-endian encoding of i, the seed of
batch seed i; 64 hex digits give the seed bytes themselves.

--model uniform draws uniform random k-SAT instead (DIMACS only): --vars N
variables, round(--ratio R x N) clauses (halves away from zero), each of
--k K distinct variables (3 by default) drawn uniformly, each negated with
probability 1/2, from --seed S (a whole number, 0 by default). The draws, so
that any program can repeat them: SplitMix64 from S (each draw adds
0x9e3779b97f4a7c15 to the state and returns it mixed: z ^= z >> 30,
z *= 0xbf58476d1ce4e5b9, z ^= z >> 27, z *= 0x94d049bb133111eb,
z ^= z >> 31); a number below n is a draw mod n, drawn again while the draw
is at least 2^64 - (2^64 mod n); a sign is a draw's top bit (1 negates).
Clause by clause: its K variables in turn (1 + a number below N, drawn
again while it repeats one of the clause's), then its K signs in order.
--planted first draws a model (variables 1 to N in turn, a draw's top bit,
1 for true) and draws a clause again, whole, while the model satisfies none
of its literals; the instance then says "c expected: sat", and the model is
written beside --output FILE, as FILE.model ("v" lines, which velk verify
reads). The challenge model is unchanged by all this.

Examples:
  velk generate --track num_variables=50,clause_ratio_permille=4267 --format dimacs --output c.cnf
  velk generate --seed 1 \
      --track num_variables=50,clause_ratio_permille=4267 --format dimacs | velk solve - --fuel 100000000
  velk generate --model uniform --vars 100 --ratio 4.26 --seed 7 --output uf100-7.cnf
  velk generate --model uniform --vars 500 --ratio 4.2 --planted --output p500.cnf)";

// What the command line gave, filled by the parser and read only once the command runs. An
// optional left empty means the option was not given, which lets each model refuse the other's
// options. k has no such state: the value 3 stands for not given. An empty output means standard
// output.
struct GenerateOptions {
    std::string model = "challenge";
    std::optional<std::string> seed;
    std::optional<std::string> track;
    std::optional<std::string> format;
    std::string output;
    std::optional<uint64_t> variables;
    std::optional<double> ratio;
    uint32_t k = 3;
    bool planted = false;
};

// Refuses unfit options first, then checks the output paths, then draws and writes, so that a
// wrong command line costs no generation and touches no file.
ExitStatus run_uniform(const GenerateOptions &options) {
    if (options.track) throw host::InputError("--track is for --model challenge only.");
    // The challenge model's options are refused rather than ignored, so nobody takes the result
    // for the instance of that track.
    if (options.format && *options.format != "dimacs")
        throw host::InputError("--model uniform writes DIMACS only: leave out --format json.");
    // Tests whether the options were given, not their values: --vars 0 passes here and goes on to
    // the generator.
    if (!options.variables || !options.ratio)
        throw host::InputError("--model uniform needs --vars N and --ratio R.");
    // The model's path is made from the output path, so standard output leaves it no name. This
    // check also means that the branch for standard output below never has a planted model to
    // write.
    if (options.planted && options.output.empty())
        throw host::InputError(
            "--planted writes the model beside the instance: give --output FILE (the model "
            "goes to FILE.model).");
    host::UniformKsat model;
    model.variables = *options.variables;
    model.ratio = *options.ratio;
    model.k = options.k;
    model.planted = options.planted;
    // The seed is kept as text until here because its form depends on the model: this one takes a
    // decimal number, the challenge model also 64 hex digits. Without --seed the call is skipped
    // and model.seed keeps its initial value.
    if (options.seed && !host::parse_decimal(*options.seed, model.seed))
        throw host::InputError(
            "--seed: for --model uniform a whole number from 0 to 2^64 - 1, "
            "not '" +
            host::escaped(*options.seed) + "'.");
    // Both paths are checked before the draw and before the first write, so that a refusal of the
    // second does not come after the instance is already in place.
    if (!options.output.empty()) host::check_output_file(options.output);
    std::string model_path = options.output + ".model";
    // With --output p500.cnf this is p500.cnf.model. Without an output the path would be a bare
    // .model, but it is used only when planted is set, which requires an output.
    if (options.planted) host::check_output_file(model_path);
    host::UniformInstance instance = host::generate_uniform_ksat(model);
    // The text takes the parameters as well as the drawn instance, so model must stay as it was
    // when the instance was generated.
    std::string text = host::uniform_ksat_dimacs(model, instance);
    if (options.output.empty()) {
        host::write_standard_output(text);
        return ExitStatus::Unknown;
    }
    host::write_output_file(options.output, text);
    if (options.planted) host::write_output_file(model_path, host::planted_model_text(instance));
    return ExitStatus::Unknown;
}

// Sends the uniform model to run_uniform and handles the challenge model itself. The model's name
// is checked here, not by the parser, so a wrong one is reported as an InputError.
ExitStatus run_generate(const GenerateOptions &options) {
    if (options.model == "uniform") return run_uniform(options);
    if (options.model != "challenge")
        throw host::InputError("--model must be challenge or uniform, not '" +
                               host::escaped(options.model) + "'.");
    if (!options.track)
        throw host::InputError(
            "--model challenge needs --track "
            "num_variables=N,clause_ratio_permille=R.");
    // The counterpart of the refusals in run_uniform. A k other than 3 counts as given, so --k 4
    // is refused here while --k 3 goes through unnoticed.
    if (options.variables || options.ratio || options.planted || options.k != 3)
        throw host::InputError("--vars, --ratio, --k and --planted are for --model uniform.");
    host::Seed seed{};
    // The parser of seeds reports bad text with std::invalid_argument, which does not know the
    // option. It is turned into an InputError that names --seed, the type the other refusals here
    // use.
    if (options.seed) {
        try {
            seed = host::parse_seed_argument(*options.seed);
        } catch (const std::invalid_argument &error) {
            throw host::InputError(std::string("--seed: ") + error.what() + ".");
        }
    }
    host::Track track = host::parse_track(*options.track);
    if (!options.output.empty()) host::check_output_file(options.output);
    host::ChallengeValue challenge = host::generate_challenge(seed, track);
    std::string text;
    // An optional without a value compares unequal to any string, so leaving out --format leads to
    // JSON. The option's own check admits only json and dimacs, so the else branch sees no other
    // word.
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
    // Unknown is status 0, the ordinary success of a command that solves nothing.
    return ExitStatus::Unknown;
}

}  // namespace

// Declares the subcommand and binds its options; nothing is generated here. The parser later
// writes through references into the shared options, and main then calls the returned function if
// this subcommand was parsed.
Command add_generate_command(CLI::App &app) {
    auto options = std::make_shared<GenerateOptions>();
    auto *command = app.add_subcommand(
        "generate", "Generate the challenge of a seed and a track, or uniform random k-SAT");
    command->footer(kFooter);
    command
        ->add_option("--model", options->model,
                     "challenge (the module's generator) or uniform (random k-SAT)")
        ->type_name("MODEL")
        ->capture_default_str();
    command
        ->add_option(
            "--seed", options->seed,
            "Seed number i (i little-endian, as batch seed i) or 64 hex digits (default: 0)")
        ->type_name("SEED");
    command->add_option("--track", options->track, "num_variables=N,clause_ratio_permille=R")
        ->type_name("TRACK");
    // IsMember would add its list of words to the option's help; the empty description keeps it
    // out, as the help text already names both.
    command
        ->add_option("--format", options->format,
                     "Output form: json (the default) or dimacs; uniform: dimacs")
        ->type_name("FORMAT")
        ->check(CLI::IsMember({"json", "dimacs"}).description(""));
    command->add_option("--vars", options->variables, "Uniform: the number of variables")
        ->type_name("N");
    command->add_option("--ratio", options->ratio, "Uniform: clauses per variable")->type_name("R");
    command->add_option("--k", options->k, "Uniform: literals per clause (default 3)")
        ->type_name("K");
    command->add_flag("--planted", options->planted,
                      "Uniform: satisfiable by a model drawn first, written to FILE.model");
    command
        ->add_option("--output", options->output,
                     "Write to FILE instead of standard output (a regular file whole or not "
                     "at all; a device or FIFO in place)")
        ->type_name("FILE");
    // The lambda holds its own shared pointer, which keeps the options alive after this function
    // returns. The parser's references into them rely on that, so the returned Command must
    // outlive the parse.
    return Command{command, [options] { return run_generate(*options); }};
}

}  // namespace velk::cli
