/*
 * Builds the value checks and the shared options that several commands attach to their CLI11
 * subcommands. A check returns an empty string to accept a value and a message to refuse it;
 * number checks only judge the text, and CLI11 converts it afterwards. The two add functions bind
 * options straight to fields of the caller, which must therefore outlive the parse.
 */
#include "options.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "host/formats/escaped_text.h"
#include "host/formats/input_file.h"
#include "host/formats/size_text.h"
#include "host/run/memory_limit.h"
#include "host/run/solve_defaults.h"

namespace velk::cli {

namespace {

// One million hours: 1,000,000 x 3600 s. The refusal message of positive_seconds spells the same
// number out as text, so change both together.
constexpr double kLongestSeconds = 3.6e9;

}  // namespace

// The two bounds are captured by value, so the validator stays usable after this call returns.
CLI::Validator whole_number(uint64_t min, uint64_t max) {
    return CLI::Validator(
        [min, max](std::string &text) -> std::string {
            uint64_t value = 0;
            auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            // from_chars stops at the first character that does not fit, hence the test that it
            // reached the end: "12x" parses as 12 but stops at the x and is refused. Empty text, a
            // sign, a leading space and a number above 2^64-1 are refused too.
            if (error == std::errc() && end == text.data() + text.size() && value >= min &&
                value <= max)
                return {};
            return "'" + host::escaped(text) + "' is not a whole number from " +
                   std::to_string(min) + " to " + std::to_string(max);
        },
        "");
}

CLI::Validator positive_seconds() {
    return CLI::Validator(
        [](std::string &text) -> std::string {
            double seconds = 0;
            auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
            // from_chars also reads "inf" and "nan" as doubles, which isfinite turns away.
            // Exponents are accepted, so "1e3" means 1000 seconds, while "5s" fails because the s
            // is left over.
            if (error == std::errc() && end == text.data() + text.size() &&
                std::isfinite(seconds) && seconds > 0 && seconds <= kLongestSeconds)
                return {};
            return "'" + host::escaped(text) +
                   "' is not a number of seconds above 0 and at most 3600000000";
        },
        "");
}

CLI::Validator utf8_text() {
    return CLI::Validator(
        [](std::string &text) -> std::string {
            // Accepts the text only when valid_utf8 gives it back unchanged; the text itself is
            // not altered.
            if (host::valid_utf8(text) == text) return {};
            return "'" + host::escaped(text) + "' is not valid UTF-8 text";
        },
        "");
}

CLI::Validator module_path() {
    return CLI::Validator(
        [](std::string &text) -> std::string {
            // Rewrites the argument in place and never refuses it itself. Attach this validator
            // with transform(), as --module does: CLI11's check() works on a copy and the
            // rewritten path would be lost.
            text = host::named_module_path(text);
            return {};
        },
        "");
}

void add_run_options(CLI::App &command, host::SolveRequest &request) {
    // Set before the option is added, because capture_default_str records the value the field
    // holds at that moment for the help text.
    request.module_path = host::default_module_path();
    command
        .add_option("--module", request.module_path,
                    "Solver module to load (a bare name such as sat_maximize.so: one of velk's "
                    "own)")
        ->type_name("PATH")
        ->transform(module_path())
        ->capture_default_str();
    command
        .add_option("--fuel", request.fuel,
                    "Fuel budget stored before each call (default: the largest, 2^63-1); the "
                    "search's fuel counts when it returns, so this does not shorten a run: "
                    "--timeout does")
        ->type_name("N")
        ->check(whole_number(0, INT64_MAX));
    command
        .add_option("--hyperparameters", request.hyperparameters,
                    "Hyperparameter text handed to the module (one JSON object)")
        ->type_name("JSON");
    command
        .add_option("--timeout", request.timeout_seconds, "Kill a solve after SECONDS of wall time")
        ->type_name("SECONDS")
        ->check(positive_seconds());
    command
        .add_option("--cpu-limit", request.cpu_limit_seconds,
                    "Kill a solve once its processes together have used SECONDS of CPU time "
                    "(checked every 0.02 s)")
        ->type_name("SECONDS")
        ->check(positive_seconds());
    command
        .add_option_function<std::string>(
            "--memory-limit",
            [&request](const std::string &text) {
                // The size parser reports bad text as std::invalid_argument. Turning that into a
                // CLI11 ValidationError makes it a refused option like those of the validators;
                // other exception types pass through unchanged.
                try {
                    request.memory_limit = host::parse_memory_limit(text);
                } catch (const std::invalid_argument &error) {
                    throw CLI::ValidationError("--memory-limit", error.what());
                }
            },
            "Memory a solve may hold at once, e.g. 4G: what the module takes through velk's "
            "allocator, exactly; its processes together, resident, SIZE and 64 MiB for velk's "
            "runtime (an external solver's: SIZE) beyond the pages of velk they start with, at "
            "each process's peak and every 0.02 s (default: 3/4 of the physical memory over "
            "the solves at once, less 64 MiB each)")
        ->type_name("SIZE");
}

// `limit` is written only when the option is given, so the caller must initialise it with the
// default it wants.
void add_input_limit_option(CLI::App &command, uint64_t &limit) {
    command
        .add_option_function<std::string>(
            "--input-limit",
            [&limit](const std::string &text) {
                try {
                    limit = host::parse_size(text);
                } catch (const std::invalid_argument &error) {
                    throw CLI::ValidationError("--input-limit", error.what());
                }
            },
            "Most text an input file may hold, decompressed (default " +
                host::size_text(host::kDefaultInputLimit) + "); K, M, G, T suffixes")
        ->type_name("SIZE");
}

}  // namespace velk::cli
