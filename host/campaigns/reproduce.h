// Confirming a campaign: each line of result files (or a seeded sample of
// them) solved again with what it records (the module's build, the
// instance, the seed, the fuel budget, the hyperparameter text, the
// limits, every try), and its reports, fuel, signature and memory figures
// compared with what it says. A module solve is reproducible bit for bit
// from those inputs, so any difference is a finding. Lines that no re-run
// could confirm, and lines whose inputs are not here, are refused, each
// with its reason.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/formats/challenge_value.h"
#include "host/formats/input_file.h"
#include "host/run/solve_defaults.h"
#include "host/supervise/interrupt_signals.h"

namespace velk::host {

struct ReproduceRequest {
    std::vector<std::string> files;
    // The module every line is solved with in place of its recorded
    // build (identify_module's reading of it, whose copy every solve
    // loads); none: each line's own build, found where the line says or
    // among velk's own modules.
    std::optional<ModuleIdentity> module;
    // Lines picked at random (without repeats) from all the files' lines,
    // by sample_seed; none: every line.
    std::optional<uint64_t> sample;
    uint64_t sample_seed = 0;
    // In place of each line's recorded time limit, when set.
    std::optional<double> timeout_seconds;
    // Solves running at once.
    unsigned jobs = 1;
    uint64_t input_limit = kDefaultInputLimit;
};

enum class Verdict {
    Confirmed,  // every figure compared is what the line records
    Differs,    // a figure is not
    // Not solved again: the line's ending is not reproducible (an external
    // solver's run, a time limit met, an interrupt, the memory bound)
    Unrepeatable,
    // Not solved again: what it needs is not here (its instance changed
    // or is gone, its module's build is not found) or it lacks a figure
    NotHere,
};

// One figure of a line that the re-run did not give again.
struct FigureDifference {
    std::string figure;
    // As JSON text: a number, a quoted text, or null.
    std::string recorded;
    std::string now;
};

struct LineVerdict {
    // The file as named, and the line's number in it (from 1).
    std::string file;
    uint64_t line = 0;
    // The instance (its path, or "track " and the track) and the seed, by
    // number when the line has one.
    std::string instance;
    std::string seed;
    Verdict verdict = Verdict::Confirmed;
    // Why a line is refused, or what explains a difference; one sentence.
    std::string reason;
    std::vector<FigureDifference> differences;
};

struct ReproduceRun {
    // The verdicts, in the order of the files' lines.
    std::vector<LineVerdict> verdicts;
    // The lines the files hold, before any sampling.
    uint64_t lines_read = 0;
    // What was left out, for the user (a last line cut short).
    std::vector<std::string> notes;
    bool interrupted = false;

    uint64_t count(Verdict verdict) const;
};

// Re-runs the request's lines, `jobs` solves at once in the solve pool (so
// that every solve is contained as batch contains it), handing each
// verdict to `on_verdict` in the order of the lines as soon as it and
// those before it are known. Throws InputError when a file cannot be read
// or holds no result line, and ModuleError when the request's module
// cannot be one. A SIGINT or SIGTERM in `interrupts` ends the solves and
// returns the verdicts known, `interrupted` set.
ReproduceRun reproduce(const ReproduceRequest &request,
                       const std::function<void(const LineVerdict &)> &on_verdict,
                       const InterruptGuard *interrupts);

// The positions (from 0, ascending) of `sample` lines picked from `count`
// by `seed`: the same for the same three numbers on every machine. All of
// them when `sample` is at least `count`.
std::vector<uint64_t> sample_positions(uint64_t count, uint64_t sample, uint64_t seed);

// The seed of try `number` (from 1) of a line whose first try had `first`
// and whose try `tries` (the last, more than 1) had `last`: the tries'
// seeds step evenly as 256-bit little-endian numbers, by the campaign's
// range of seed numbers. None when `last` is no such step (of at least 1)
// from `first`.
std::optional<Seed> try_seed(const Seed &first, const Seed &last, uint64_t tries, uint64_t number);

// "confirmed  FILE:LINE  INSTANCE seed N", and for the others the reason
// or each figure recorded and now; one line, input bytes escaped.
std::string verdict_text(const LineVerdict &verdict);

// The closing line: the lines examined (and of how many, when sampled),
// confirmed, differed and refused.
std::string reproduce_summary(const ReproduceRun &run, const ReproduceRequest &request);

// The whole run as one JSON object.
nlohmann::ordered_json reproduce_json(const ReproduceRun &run, const ReproduceRequest &request);

}  // namespace velk::host
