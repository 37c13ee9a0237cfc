/*
 * Renders finished solves in two forms: competition text, made of "c" comment lines, one "s" line
 * and, for a satisfied solve, "v" lines, and a JSON object with much the same figures. Both read a
 * RunRecord for what was asked and an IsolatedOutcome for what happened, and change neither. For a
 * run of several tries, tries_comments gives the per-try text and the totals, while add_tries_json
 * extends an object that outcome_json has already filled. That order matters, because both write
 * the "flips" key and the total has to win.
 */
#include "host/run/solve_output.h"

#include <cinttypes>
#include <cstdio>

#include "host/formats/content_hash.h"
#include "host/formats/escaped_text.h"
#include "host/formats/printf_text.h"
#include "host/formats/seed_text.h"
#include "host/run/solve.h"

namespace velk::host {

namespace {

constexpr size_t kLineWidth = 80;

// Values line up in a column, unless that would take a line past the
// competition's 80 characters (a digest, a seed).
void comment(std::string &out, const char *label, const std::string &value) {
    // Holds only the prefix and the label; the value is appended separately, so a long path or
    // message is never cut to this size.
    char line[64];
    constexpr int kColumn = 18;
    // The aligned prefix takes 21 characters ("c ", 18 for the label, a space), so values of up to
    // 59 characters line up. A 64-digit digest would make 85, so its label goes unpadded: "c
    // module sha256 " and the digest come to exactly 80. The sum assumes a label of at most 18
    // characters.
    bool aligned = 2 + kColumn + 1 + value.size() <= kLineWidth;
    std::snprintf(line, sizeof line, "c %-*s ", aligned ? kColumn : 0, label);
    out += line;
    out += value;
    out += '\n';
}

std::string seconds_text(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f s", seconds);
    return text;
}

// A message may hold line breaks; each comment line must stay one line.
std::string one_line(const std::string &text) {
    // Replaced one for one, so the length stays the same and "\r\n" becomes two spaces. Other
    // control characters pass through unchanged.
    std::string line = text;
    for (char &c : line)
        if (c == '\n' || c == '\r') c = ' ';
    return line;
}

}  // namespace

// Writes the assignment as signed, 1-based variable numbers closed by a 0, wrapped into lines that
// each start with "v". The values 1, 0, 1 give "v 1 -2 3 0"; an empty assignment gives "v 0".
std::string value_lines(const std::vector<uint8_t> &variables) {
    std::string out;
    std::string line = "v";
    auto add = [&](const std::string &word) {
        // The 1 counts the space before the word. A line of 76 characters still takes "100", which
        // makes 80, but "-100" would make 81 and starts a new line. Words are never split.
        if (line.size() + 1 + word.size() > kLineWidth) {
            out += line + '\n';
            line = "v";
        }
        line += ' ';
        line += word;
    };
    for (size_t i = 0; i < variables.size(); ++i)
        add((variables[i] != 0 ? "" : "-") + std::to_string(i + 1));
    // The closing 0 goes through add as well, so after a full line it lands on a "v" line of its
    // own.
    add("0");
    // The last line is still pending here, since add flushes a line only when the next word does
    // not fit.
    out += line + '\n';
    return out;
}

// Comment lines come first, from the settings of the run through its ending to its costs; the "s"
// line and the values close the text. A figure that is absent mostly drops its line, so a reader
// has to go by label and not by position. Only flips are always shown, as "unknown" when not
// counted.
std::string competition_output(const ChallengeValue &challenge, const RunRecord &run,
                               const IsolatedOutcome &outcome, const std::string &more_comments) {
    std::string out;
    comment(out, "velk", run.velk_build);
    comment(out, "input", one_line(run.input));
    comment(out, "input sha256", run.input_sha256);
    comment(out, "seed", seed_hex(run.seed));
    comment(out, "module", one_line(run.module_path));
    comment(out, "module sha256", run.module_sha256);
    if (run.counting_sha256) comment(out, "flip counter", *run.counting_sha256);
    comment(out, "fuel budget", std::to_string(run.fuel_budget));
    if (run.max_flips)
        comment(out, "max flips",
                std::to_string(*run.max_flips) + " (" + run.solver.value_or("the solver") +
                    "'s flip budget)");
    comment(out, "memory limit", std::to_string(run.memory_limit) + " bytes");
    if (run.timeout_seconds) comment(out, "time limit", seconds_text(*run.timeout_seconds));
    if (run.cpu_limit_seconds) comment(out, "cpu limit", seconds_text(*run.cpu_limit_seconds));
    if (run.hyperparameters) {
        comment(out, "hyperparameters", one_line(*run.hyperparameters));
        // Taken over the text as given, before one_line: when it held line breaks, hashing the
        // line shown above does not reproduce this digest.
        comment(out, "hyperparameters sha256", sha256_hex(*run.hyperparameters));
    }
    for (const std::string &note : run.notes) comment(out, "note", one_line(note));
    comment(out, "challenge",
            std::to_string(challenge.num_variables) + " variables, " +
                std::to_string(challenge.clauses.size()) + " clauses");
    comment(out, "status", std::string(status_name(outcome.status)));
    // The module's message may hold terminal escapes: shown, never obeyed.
    if (outcome.error) comment(out, "error", escaped(*outcome.error));
    if (outcome.signal_number) comment(out, "signal", signal_name(*outcome.signal_number));
    if (outcome.printed_signature)
        comment(out, "printed signature", std::to_string(*outcome.printed_signature));
    // Tests that a refusal was recorded, not that it is nonzero: a recorded 0 is a case of its
    // own, a failure with no request size to show.
    if (outcome.refused_bytes)
        comment(out, "refused request",
                *outcome.refused_bytes == 0
                    ? std::string("memory outside the allocation entry points (the host's copy "
                                  "of the challenge, or the module's own) did not fit")
                    : std::to_string(*outcome.refused_bytes) + " bytes");
    // Absent when either metering figure is missing, or when the call returned with fuel below
    // zero. The remaining fuel below can therefore appear without this line.
    if (auto used = outcome.fuel_used()) comment(out, "fuel used", std::to_string(*used));
    if (outcome.after) {
        const MeteringFigures &after = *outcome.after;
        comment(out, "fuel remaining", std::to_string(after.fuel_remaining));
        comment(out, "runtime signature", std::to_string(after.runtime_signature));
        comment(out, "total memory", std::to_string(after.total_memory_usage) + " bytes");
        comment(out, "current memory", std::to_string(after.curr_memory_usage) + " bytes");
        comment(out, "peak memory", std::to_string(after.max_memory_usage) + " bytes");
    }
    comment(out, "reports", std::to_string(outcome.reports.size()));
    if (outcome.flips)
        comment(out, "flips", std::to_string(*outcome.flips));
    else
        comment(out, "flips", "unknown" + (outcome.flips_note ? ": " + *outcome.flips_note : ""));
    // classify_outcome checks the last report only after a call that returned without a fault. A
    // solve cut off by a time limit may thus have reported a satisfying assignment already; this
    // note tells so, while the "s" line stays UNKNOWN.
    if (outcome.status != SolveStatus::Satisfied && !outcome.reports.empty() &&
        satisfies(challenge, outcome.reports.back()))
        comment(out, "note", "the last report satisfies every clause, but the solve did not end");
    if (outcome.descendants_killed)
        comment(out, "note", "processes the module started outlived it and were killed");
    if (run.read_seconds) comment(out, "read time", seconds_text(*run.read_seconds));
    if (outcome.call_seconds) comment(out, "call time", seconds_text(*outcome.call_seconds));
    comment(out, "wall time", seconds_text(outcome.wall_seconds));
    if (outcome.cpu_seconds) comment(out, "cpu time", seconds_text(*outcome.cpu_seconds));
    if (outcome.peak_rss_bytes)
        comment(out, "process peak rss", std::to_string(*outcome.peak_rss_bytes) + " bytes");
    // Inserted as it stands, so the caller must pass whole "c" lines, each with its line break, or
    // the "s" line would run into them.
    out += more_comments;
    if (outcome.status == SolveStatus::Satisfied) {
        out += "s SATISFIABLE\n";
        // back() needs at least one report. classify_outcome grants Satisfied only when there is
        // one, and an outcome built elsewhere has to keep that rule.
        out += value_lines(outcome.reports.back());
    } else {
        // Covers every other status, errors and signals included: the output never claims that a
        // challenge is unsatisfiable.
        out += "s UNKNOWN\n";
    }
    return out;
}

// Keys come out in the order they are first assigned, so moving a line here reorders the output.
// Most absent figures are written as null, but flips_note, descendants_killed, signature, signal
// and refused_bytes are left out altogether, so readers must test for those keys.
nlohmann::ordered_json outcome_json(const RunRecord &run, const IsolatedOutcome &outcome) {
    using nlohmann::ordered_json;
    ordered_json out;
    // Set up as an array first, so that a solve without reports yields [] and not null.
    out["reports"] = ordered_json::array();
    for (const auto &report : outcome.reports) out["reports"].push_back(assignment_text(report));
    out["error"] = outcome.error ? ordered_json(*outcome.error) : ordered_json(nullptr);
    // Takes a pointer to a member of MeteringFigures, so one test of `after` serves all five
    // figures: they are null together or present together.
    auto figure = [&](auto member) {
        return outcome.after ? ordered_json((*outcome.after).*member) : ordered_json(nullptr);
    };
    out["fuel_remaining"] = figure(&MeteringFigures::fuel_remaining);
    out["runtime_signature"] = figure(&MeteringFigures::runtime_signature);
    out["total_memory_usage"] = figure(&MeteringFigures::total_memory_usage);
    out["curr_memory_usage"] = figure(&MeteringFigures::curr_memory_usage);
    out["max_memory_usage"] = figure(&MeteringFigures::max_memory_usage);
    out["status"] = status_name(outcome.status);
    auto used = outcome.fuel_used();
    out["fuel_used"] = used ? ordered_json(*used) : ordered_json(nullptr);
    out["flips"] = outcome.flips ? ordered_json(*outcome.flips) : ordered_json(nullptr);
    // Copied now, while "flips" still holds this outcome's own count. If the last try made 250
    // flips and the total is 350, add_tries_json later changes only "flips" to 350.
    out["last_try_flips"] = out["flips"];
    if (outcome.flips_note) out["flips_note"] = *outcome.flips_note;
    if (outcome.descendants_killed) out["descendants_killed"] = true;
    out["wall_seconds"] = outcome.wall_seconds;
    out["cpu_seconds"] = outcome.cpu_seconds ? ordered_json(*outcome.cpu_seconds) : nullptr;
    out["read_seconds"] = run.read_seconds ? ordered_json(*run.read_seconds) : nullptr;
    out["call_seconds"] =
        outcome.call_seconds ? ordered_json(*outcome.call_seconds) : ordered_json(nullptr);
    out["peak_rss_bytes"] =
        outcome.peak_rss_bytes ? ordered_json(*outcome.peak_rss_bytes) : nullptr;
    if (outcome.printed_signature) out["signature"] = *outcome.printed_signature;
    if (outcome.signal_number) out["signal"] = signal_name(*outcome.signal_number);
    if (outcome.refused_bytes) out["refused_bytes"] = *outcome.refused_bytes;
    out["input"] = run.input;
    out["input_sha256"] = run.input_sha256;
    out["seed"] = seed_hex(run.seed);
    out["fuel_budget"] = run.fuel_budget;
    out["max_flips"] = run.max_flips ? ordered_json(*run.max_flips) : ordered_json(nullptr);
    out["solver"] = run.solver ? ordered_json(*run.solver) : ordered_json(nullptr);
    out["memory_limit"] = run.memory_limit;
    out["timeout"] = run.timeout_seconds ? ordered_json(*run.timeout_seconds) : nullptr;
    out["cpu_limit"] = run.cpu_limit_seconds ? ordered_json(*run.cpu_limit_seconds) : nullptr;
    out["hyperparameters"] = run.hyperparameters ? ordered_json(*run.hyperparameters) : nullptr;
    out["hyperparameters_sha256"] =
        run.hyperparameters ? ordered_json(sha256_hex(*run.hyperparameters)) : nullptr;
    out["module"] = run.module_path;
    out["module_sha256"] = run.module_sha256;
    out["counting_sha256"] = run.counting_sha256 ? ordered_json(*run.counting_sha256) : nullptr;
    out["velk"] = run.velk_build;
    return out;
}

namespace {

// Seed number i as "i"; any other seed in hexadecimal.
std::string seed_text(const Seed &seed) {
    std::optional<uint64_t> number = seed_number_of(seed, {});
    return number ? std::to_string(*number) : seed_hex(seed);
}

// These strings are values in the JSON output, so changing one changes what its readers see. The
// return after the switch covers a value outside the enumerators.
const char *tries_end_name(TriesEnd end) {
    switch (end) {
        case TriesEnd::Satisfied:
            return "satisfied";
        case TriesEnd::Count:
            return "count";
        case TriesEnd::Time:
            return "time";
        case TriesEnd::CpuTime:
            return "cpu_time";
        case TriesEnd::Fuel:
            return "fuel";
        case TriesEnd::Failure:
            return "failure";
    }
    return "failure";
}

}  // namespace

// One line per try, numbered from 1, then the totals. The try lines are built without comment(),
// so they are neither aligned in its column nor held to its width; fuel, flips and CPU time are
// left out of a line when not known.
std::string tries_comments(const TriesRun &run, const TryBounds &bounds) {
    std::string out;
    for (size_t i = 0; i < run.tries.size(); ++i) {
        const IsolatedOutcome &outcome = run.tries[i].outcome;
        // One layout for every try, whatever the width of its figures.
        out += "c try " + std::to_string(i + 1) + ": seed " + seed_text(run.tries[i].seed) + ", " +
               std::string(status_name(outcome.status));
        if (auto used = outcome.fuel_used()) out += ", fuel " + std::to_string(*used);
        if (outcome.flips) out += ", flips " + std::to_string(*outcome.flips);
        out += printf_text(", wall %.3f s", outcome.wall_seconds);
        if (outcome.cpu_seconds) out += printf_text(", cpu %.3f s", *outcome.cpu_seconds);
        out += '\n';
    }
    std::string count = std::to_string(run.tries.size());
    // With a bound of 10 and a third try that succeeds, the line reads "3 of at most 10: satisfied
    // on try 3".
    if (bounds.count) count += " of at most " + std::to_string(*bounds.count);
    switch (run.end) {
        case TriesEnd::Satisfied:
            // The number of tries serves as the number of the successful one, which holds only
            // while a run stops at its first satisfied try.
            count += ": satisfied on try " + std::to_string(run.tries.size());
            break;
        case TriesEnd::Count:
            count += ": none satisfied";
            break;
        case TriesEnd::Time:
            count += ": none satisfied when the time of all tries ran out";
            break;
        case TriesEnd::CpuTime:
            count += ": none satisfied when the CPU time of all tries ran out";
            break;
        case TriesEnd::Fuel:
            count += ": none satisfied when the fuel of all tries ran out";
            break;
        case TriesEnd::Failure:
            count += ": stopped by the last try's ending";
            break;
    }
    comment(out, "tries", count);
    comment(out, "total fuel used", std::to_string(run.fuel_used));
    // An absent total is told apart from a total of 0, which prints as "0".
    comment(out, "total flips", run.flips ? std::to_string(*run.flips) : "unknown");
    comment(out, "total wall time", seconds_text(run.wall_seconds));
    comment(out, "total cpu time", seconds_text(run.cpu_seconds));
    return out;
}

// Call this after outcome_json on the same object. Assigning "flips" again replaces its value but
// keeps its place among the earlier keys; the other keys are added at the end.
void add_tries_json(nlohmann::ordered_json &out, const TriesRun &run) {
    using nlohmann::ordered_json;
    ordered_json tries = ordered_json::array();
    for (const TryResult &result : run.tries) {
        const IsolatedOutcome &outcome = result.outcome;
        ordered_json entry;
        entry["seed"] = seed_hex(result.seed);
        // Left out, not null, for a seed that does not come from a number; the hexadecimal form
        // above is there for every seed.
        if (std::optional<uint64_t> number = seed_number_of(result.seed, {}))
            entry["seed_number"] = *number;
        entry["status"] = status_name(outcome.status);
        auto used = outcome.fuel_used();
        entry["fuel_used"] = used ? ordered_json(*used) : ordered_json(nullptr);
        entry["flips"] = outcome.flips ? ordered_json(*outcome.flips) : ordered_json(nullptr);
        entry["wall_seconds"] = outcome.wall_seconds;
        entry["cpu_seconds"] = outcome.cpu_seconds ? ordered_json(*outcome.cpu_seconds) : nullptr;
        entry["peak_rss_bytes"] =
            outcome.peak_rss_bytes ? ordered_json(*outcome.peak_rss_bytes) : nullptr;
        tries.push_back(std::move(entry));
    }
    out["tries"] = std::move(tries);
    // Counted from 1, as in the text output, and null for any other ending.
    out["solved_on_try"] =
        run.end == TriesEnd::Satisfied ? ordered_json(run.tries.size()) : ordered_json(nullptr);
    out["tries_ended"] = tries_end_name(run.end);
    out["total_fuel_used"] = run.fuel_used;
    // The flips of all tries; last_try_flips stays the last try's.
    out["flips"] = run.flips ? ordered_json(*run.flips) : ordered_json(nullptr);
    out["total_wall_seconds"] = run.wall_seconds;
    out["total_cpu_seconds"] = run.cpu_seconds;
}

}  // namespace velk::host
