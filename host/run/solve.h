// One call of a module's entry_point, driven and recorded by the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/formats/challenge_value.h"
#include "host/run/module.h"
#include "host/run/solve_request.h"

namespace velk::host {

struct SolveOutcome {
    // Every report, copied in report order: one 0/1 byte per variable.
    std::vector<std::vector<uint8_t>> reports;
    // The message of the error entry_point returned, if any.
    std::optional<std::string> error;
    MeteringFigures before;
    // Read once the call is over: entry_point has returned and the error
    // object it returned, if any, has been asked for its message and released.
    MeteringFigures after;
    // Wall time of the entry_point call, the error's release included, in seconds.
    double call_seconds = 0;
    // With phase_request_bytes: from the call's start to the module's last large
    // allocation (its set-up), and from there to its first large release
    // (its search); absent when the module made no such request.
    std::optional<double> setup_seconds;
    std::optional<double> search_seconds;
    // Bytes held through the allocation entry points before the
    // hyperparameter text was handed over, and once the call was over:
    // what the module took and did not release, the text included.
    int64_t live_bytes_before = 0;
    int64_t live_bytes_after = 0;
    // The error object's message: its length as the module gave it, and
    // whether it was a null pointer, or not UTF-8.
    uint64_t error_message_bytes = 0;
    bool error_message_missing = false;
    bool error_message_not_utf8 = false;
};

// Calls entry_point once on `request`'s challenge in this process and
// records the outcome: sets the budget (request.fuel, else the module's
// value stands), hands over the hyperparameter text, copies every report
// (and passes it to request.on_report as it arrives), reads the figures
// before and after, and takes the message of a returned error. The
// challenge is only read. The module's failures (a malformed challenge, an
// unreadable text, a callback that failed) come back as `error`. A fuel exhaustion inside ends this
// process (status 87), and a crash of the module ends it too: by design of the boundary. To outlive
// either, solve in a child (run_isolated, isolated_solve.h). timeout_seconds and memory_limit apply
// to isolated solves only.
SolveOutcome solve(Module &module, const SolveRequest &request);

// The hyperparameter text as entry_point takes it over: a buffer of
// `capacity` bytes (at least the text's length) from the shared allocator,
// which the module releases unless the capacity is 0.
VelkHyperparameterText handed_over_text(const std::string &text, uint64_t capacity);

// The most of a module's error message velk keeps: its start, and how long
// it was, go into every result (a message may be any length).
inline constexpr size_t kKeptMessageBytes = 4096;

// Reads the message of a non-zero error handle (its first
// kKeptMessageBytes, and its length when longer), then releases the object.
// A null message is said in words. With `faults`, notes the message's
// length, a null message and one that is not UTF-8.
struct ErrorMessageFaults {
    // The message's length as the module gave it.
    uint64_t bytes = 0;
    bool missing = false;
    bool not_utf8 = false;
};
std::string take_error_message(VelkErrorHandle error, ErrorMessageFaults *faults = nullptr);

// The report as text: '0' and '1' per variable, variable 1 first.
std::string assignment_text(const std::vector<uint8_t> &variables);

}  // namespace velk::host
