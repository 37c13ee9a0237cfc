#include "host/run/solve.h"

#include <velk/boundary.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

namespace velk::host {

namespace {

constexpr char kCallbackErrorMessage[] = "the host refused the solution";

struct Recorder;

// The error objects the recording callback hands back.
struct CallbackError {
    VelkError header;
    Recorder *owner;
};

struct Recorder {
    CallbackBehaviour behaviour;
    const std::function<void(const std::vector<uint8_t> &)> *on_report;
    std::vector<std::vector<uint8_t>> reports;
    uint64_t errors_released = 0;
};

void release_callback_error(VelkError *error) {
    auto *object = reinterpret_cast<CallbackError *>(error);
    ++object->owner->errors_released;
    delete object;
}

const char *callback_error_message(const VelkError *, size_t *len) {
    *len = sizeof kCallbackErrorMessage - 1;
    return kCallbackErrorMessage;
}

constexpr VelkErrorTable kCallbackErrorTable = {release_callback_error, callback_error_message};

VelkErrorHandle save_solution(void *state, const VelkSolution *solution) {
    auto *recorder = static_cast<Recorder *>(state);
    recorder->reports.emplace_back(solution->variables, solution->variables + solution->length);
    if (*recorder->on_report) (*recorder->on_report)(recorder->reports.back());
    switch (recorder->behaviour) {
        case CallbackBehaviour::Record:
            return 0;
        case CallbackBehaviour::RecordAndReturnError:
            return reinterpret_cast<VelkErrorHandle>(
                new CallbackError{{&kCallbackErrorTable}, recorder});
        case CallbackBehaviour::RecordAndThrow:
            throw std::runtime_error("the host's callback failed");
    }
    return 0;
}

constexpr VelkSaveSolutionTable kRecorderTable = {nullptr, sizeof(Recorder), alignof(Recorder),
                                                  nullptr, nullptr,          save_solution};

}  // namespace

SolveOutcome solve(Module &module, const SolveRequest &request) {
    BoundaryChallenge challenge(*request.challenge, request.extra_capacity);

    VelkHyperparameterText text{VELK_TEXT_ABSENT, nullptr, 0};
    if (request.hyperparameters) {
        const std::string &source = *request.hyperparameters;
        uint64_t capacity = request.text_capacity.value_or(source.size());
        if (capacity < source.size())
            throw std::invalid_argument("the text capacity is below the text's length");
        // The buffer passes to the module, which releases it through the
        // shared allocator: it must come from there.
        uint8_t *data = reinterpret_cast<uint8_t *>(1);
        if (capacity != 0) {
            data = static_cast<uint8_t *>(velk_alloc(capacity, 1));
            if (data == nullptr) velk_alloc_error(capacity, 1);
            std::memcpy(data, source.data(), source.size());
        }
        text = VelkHyperparameterText{capacity, data, source.size()};
    }

    Recorder recorder{request.callback, &request.on_report, {}, 0};
    if (request.fuel) module.set_fuel(*request.fuel);
    SolveOutcome outcome;
    outcome.before = module.figures();
    auto start = std::chrono::steady_clock::now();
    VelkErrorHandle result =
        module.entry_point()(challenge.get(), &recorder, &kRecorderTable, &text);
    // Reading the error's message and releasing it is module code, which
    // charges fuel: the figures after the call are read once it is done, so
    // that the fuel used is the budget that lets the whole call complete.
    if (result != 0) outcome.error = take_error_message(result);
    outcome.call_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    outcome.after = module.figures();
    outcome.reports = std::move(recorder.reports);
    outcome.callback_errors_released = recorder.errors_released;
    return outcome;
}

std::string take_error_message(VelkErrorHandle error) {
    auto *object = reinterpret_cast<VelkError *>(error);
    size_t length = 0;
    const char *bytes = object->table->message(object, &length);
    std::string message(bytes, length);
    object->table->release(object);
    return message;
}

std::string assignment_text(const std::vector<uint8_t> &variables) {
    std::string text(variables.size(), '0');
    for (size_t i = 0; i < variables.size(); ++i)
        if (variables[i] != 0) text[i] = '1';
    return text;
}

}  // namespace velk::host
