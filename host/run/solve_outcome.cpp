#include "host/run/solve_outcome.h"

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <velk/boundary_names.h>

#include "host/formats/escaped_text.h"
#include "host/formats/size_text.h"
#include "host/run/memory_limit.h"

namespace velk::host {

namespace {

using boundary::kFuelExhaustedStatus;
using boundary::kRuntimeSignatureLine;

// The signature in the last "Runtime signature: N" line of the output.
std::optional<uint64_t> find_signature(const std::string &output) {
    // The last match is taken, since the module may have printed the same words earlier; sizeof
    // less 1 skips the text without its terminating zero.
    size_t at = output.rfind(kRuntimeSignatureLine);
    if (at == std::string::npos) return std::nullopt;
    const char *digits = output.c_str() + at + sizeof kRuntimeSignatureLine - 1;
    char *end = nullptr;
    errno = 0;
    unsigned long long value = std::strtoull(digits, &end, 10);
    // Refuses a missing number, one past 64 bits (strtoull sets errno, hence the reset above) and
    // one not followed by a line break, which may have been cut short.
    if (end == digits || errno != 0 || *end != '\n') return std::nullopt;
    return value;
}

}  // namespace

std::string signal_name(int signal_number) {
    const char *abbreviation = sigabbrev_np(signal_number);
    if (abbreviation == nullptr) return "signal " + std::to_string(signal_number);
    return std::string("SIG") + abbreviation;
}

std::optional<uint64_t> IsolatedOutcome::fuel_used() const {
    if (!before || !after) return std::nullopt;
    // A call that returned with fuel below zero broke the metering: what it
    // charged is not known.
    if (call_seconds && after->fuel_remaining < 0) return std::nullopt;
    // Taken modulo 2^64, as the module's subtractions are: exact also when
    // the difference passes 2^63 - 1 (a budget near the largest, spent past
    // zero) and when an exhausting commit wrapped the remaining fuel (a
    // budget near the most negative).
    return static_cast<uint64_t>(before->fuel_remaining) -
           static_cast<uint64_t>(after->fuel_remaining);
}

namespace {

// Why the reports break the module's contract (each one value, 0 or 1, per
// variable of the challenge), or none.
std::optional<std::string> report_problem(const ChildRecords &records,
                                          const ChallengeValue &challenge) {
    auto wrong_length = [&challenge](uint64_t index, uint64_t length) {
        return "the module's report " + std::to_string(index + 1) + " holds " +
               std::to_string(length) + " values for the " +
               std::to_string(challenge.num_variables) + " variables of the challenge";
    };
    const std::vector<std::vector<uint8_t>> &reports = records.reports;
    for (size_t index = 0; index < reports.size(); ++index) {
        const std::vector<uint8_t> &values = reports[index];
        std::string which = "the module's report " + std::to_string(index + 1);
        if (values.size() != challenge.num_variables) return wrong_length(index, values.size());
        for (size_t variable = 0; variable < values.size(); ++variable)
            if (values[variable] > 1)
                return which + " gives variable " + std::to_string(variable + 1) + " the value " +
                       std::to_string(values[variable]) + ", where a value is 0 or 1";
    }
    if (records.wrong_length)
        return wrong_length(records.wrong_length->index, records.wrong_length->length);
    return std::nullopt;
}

// Why a solve's process that exited ended without an outcome. Before the
// figures of the call, velk was still loading the module: its constructors
// or the runtime the process runs on (a sanitizer's, whose last line says
// why) ended it, which the process's last line on standard error tells.
std::string exit_without_outcome_text(int exit_status, bool call_began,
                                      const std::string &diagnostics) {
    std::string code = std::to_string(exit_status);
    if (call_began) return "the module ended the process with exit status " + code;
    std::string text =
        "the solve's process ended with exit status " + code + " as velk loaded the module";
    constexpr size_t kMostQuoted = 300;
    std::string_view lines(diagnostics);
    while (!lines.empty() && (lines.back() == '\n' || lines.back() == '\r')) lines.remove_suffix(1);
    size_t start = lines.rfind('\n');
    std::string_view last = lines.substr(start == std::string_view::npos ? 0 : start + 1);
    if (last.empty()) return text;
    return text + "; its last line on standard error: " + valid_utf8(last.substr(0, kMostQuoted));
}

}  // namespace

IsolatedOutcome classify_outcome(const ChildEnd &end, const ChallengeValue &challenge) {
    ChildRecords records = read_records(end.records);
    IsolatedOutcome outcome;
    std::optional<std::string> problem = report_problem(records, challenge);
    outcome.reports = std::move(records.reports);
    // The module's message may hold any bytes: kept as valid UTF-8, so that
    // every output can carry it, escaped its own way.
    if (records.error) outcome.error = valid_utf8(*records.error);
    outcome.setup_failed = records.setup_failed;
    outcome.before = records.before;
    outcome.after = records.after;
    outcome.call_seconds = records.call_seconds;
    outcome.setup_seconds = records.setup_seconds;
    outcome.search_seconds = records.search_seconds;
    outcome.memory_limit = end.memory_limit;
    outcome.refused_bytes = records.refused_bytes;
    outcome.wall_seconds = end.wall_seconds;
    outcome.cpu_seconds = end.cpu_seconds;
    // The tree's at once where the keeper's samples saw more than one
    // process's peak.
    outcome.peak_rss_bytes = std::max(end.peak_rss_bytes, end.peak_tree_resident_bytes);
    outcome.diagnostics = end.diagnostics;
    outcome.output = end.output;
    outcome.residue = records.residue;
    outcome.descendants_killed = end.descendants_killed;
    outcome.counted_flips = records.counted_flips;
    outcome.processes = end.processes;

    int status = end.wait_status;
    bool returned = records.call_seconds.has_value();
    if (end.interrupted) {
        outcome.status = SolveStatus::Interrupted;
    } else if (end.signal_from_run != 0) {
        outcome.status = SolveStatus::Error;
        outcome.error = run_signal_text(end.signal_from_run, end.signal_sender);
    } else if (end.supervisor_lost) {
        outcome.status = SolveStatus::Error;
        outcome.error = kSupervisorLostText;
    } else if (end.timed_out || end.limit_met == LimitMet::Cpu) {
        outcome.status = SolveStatus::Timeout;
        outcome.limit_met = end.timed_out ? "wall" : "cpu";
    } else if (end.records_cut) {
        outcome.status = SolveStatus::Error;
        outcome.error = "the module's process wrote more than " +
                        std::to_string(end.records_limit) +
                        " bytes of reports and messages to velk, the bound for this challenge "
                        "and memory limit; velk ended the solve there";
    } else if (outcome.refused_bytes) {
        outcome.status = SolveStatus::MemoryLimit;
    } else if (end.limit_met == LimitMet::Resident) {
        outcome.status = SolveStatus::MemoryLimit;
        outcome.error =
            "the solve's processes held " + std::to_string(outcome.peak_rss_bytes.value_or(0)) +
            " bytes resident, more than the " + std::to_string(end.resident_bound) +
            " bytes --memory-limit allows them (the limit, " + size_text(kModuleRunMargin) +
            " for velk's runtime and the pages they started with as a copy of velk); "
            "velk ended the solve there";
    } else if (WIFSIGNALED(status)) {
        outcome.status = SolveStatus::Signal;
        outcome.signal_number = WTERMSIG(status);
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == kFuelExhaustedStatus &&
               (outcome.printed_signature = find_signature(end.output))) {
        outcome.status = SolveStatus::FuelExhausted;
    } else if (records.too_many_reports) {
        outcome.status = SolveStatus::Error;
        outcome.report_problem = "the module made more than " + std::to_string(kMostReports) +
                                 " reports; velk ended the solve there";
        outcome.error = outcome.report_problem;
    } else if (problem) {
        outcome.status = SolveStatus::Error;
        outcome.report_problem = problem;
        outcome.error = *problem;
    } else if (outcome.setup_failed || outcome.error) {
        outcome.status = SolveStatus::Error;
    } else if (!returned) {
        outcome.status = SolveStatus::Error;
        outcome.error = WIFEXITED(status)
                            ? exit_without_outcome_text(WEXITSTATUS(status),
                                                        records.before.has_value(), end.diagnostics)
                            : std::string("the solve process ended without an outcome");
    } else if (outcome.after && outcome.after->fuel_remaining < 0) {
        outcome.status = SolveStatus::Error;
        outcome.error = "the module's call returned with " +
                        std::to_string(outcome.after->fuel_remaining) +
                        " fuel left: a metered call ends its process once its fuel is below "
                        "zero, so the module broke the metering's contract";
    } else {
        bool satisfied = !outcome.reports.empty() && satisfies(challenge, outcome.reports.back());
        outcome.status = satisfied ? SolveStatus::Satisfied : SolveStatus::Unknown;
    }
    return outcome;
}

}  // namespace velk::host
