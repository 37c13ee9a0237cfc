// One call of a module's entry_point, driven and recorded by the host.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/formats/challenge_value.h"
#include "host/run/module.h"

namespace velk::host {

// What the host's save-solution callback does at each call.
enum class CallbackBehaviour {
    Record,                // copy the solution, return success
    RecordAndReturnError,  // copy it, return a new error object
    RecordAndThrow,        // copy it, throw a C++ exception through the module
};

struct SolveRequest {
    const ChallengeValue *challenge = nullptr;
    // The hyperparameter text; absent when empty optional.
    std::optional<std::string> hyperparameters;
    // Capacity of the text buffer handed over (at least the text's length);
    // by default exactly its length.
    std::optional<uint64_t> text_capacity;
    // The fuel budget stored before the call; by default the module's value stands.
    std::optional<int64_t> fuel;
    CallbackBehaviour callback = CallbackBehaviour::Record;
    // Unused room past every list's length in the boundary challenge.
    uint64_t extra_capacity = 0;
    // Called with each report as it arrives, so that a caller can pass it on
    // before a later crash or fuel exhaustion ends the process.
    std::function<void(const std::vector<uint8_t> &)> on_report;
};

struct SolveOutcome {
    // Every report, copied in report order: one 0/1 byte per variable.
    std::vector<std::vector<uint8_t>> reports;
    // The message of the error entry_point returned, if any.
    std::optional<std::string> error;
    MeteringFigures before;
    // Read once the call is over: entry_point has returned and the error
    // object it returned, if any, has been asked for its message and released.
    MeteringFigures after;
    // Error objects the callback returned that the module released.
    uint64_t callback_errors_released = 0;
    // Wall time of the entry_point call, the error's release included, in seconds.
    double call_seconds = 0;
};

// Calls entry_point once on `request`'s challenge and records the outcome.
// A fuel exhaustion inside ends this process (status 87), by design.
SolveOutcome solve(Module &module, const SolveRequest &request);

// Reads the message of a non-zero error handle, then releases the object.
std::string take_error_message(VelkErrorHandle error);

// The report as text: '0' and '1' per variable, variable 1 first.
std::string assignment_text(const std::vector<uint8_t> &variables);

}  // namespace velk::host
