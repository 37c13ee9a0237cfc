#include "host/run/solve.h"

#include "host/run/allocator.h"

#include <velk/boundary.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "host/formats/escaped_text.h"
#include "host/run/report_recorder.h"

namespace velk::host {

VelkHyperparameterText handed_over_text(const std::string &text, uint64_t capacity) {
    if (capacity < text.size())
        throw std::invalid_argument("the text capacity is below the text's length");
    // The buffer passes to the module, which releases it through the shared
    // allocator: it must come from there.
    uint8_t *data = reinterpret_cast<uint8_t *>(1);
    if (capacity != 0) {
        data = static_cast<uint8_t *>(velk_alloc(capacity, 1));
        if (data == nullptr) velk_alloc_error(capacity, 1);
        std::memcpy(data, text.data(), text.size());
    }
    return VelkHyperparameterText{capacity, data, text.size()};
}

SolveOutcome solve(Module &module, const SolveRequest &request) {
    BoundaryChallenge challenge(*request.challenge);
    SolveOutcome outcome;
    outcome.live_bytes_before = allocator_live_bytes();
    VelkHyperparameterText text{VELK_TEXT_ABSENT, nullptr, 0};
    if (request.hyperparameters)
        text = handed_over_text(*request.hyperparameters, request.hyperparameters->size());

    ReportRecorder recorder;
    recorder.on_report = request.on_report;
    recorder.expected_length = request.challenge->num_variables;
    recorder.on_wrong_length = request.on_wrong_length;
    if (request.fuel) module.set_fuel(*request.fuel);
    outcome.before = module.figures();
    if (request.phase_request_bytes) clock_large_requests(*request.phase_request_bytes);
    auto start = std::chrono::steady_clock::now();
    VelkErrorHandle result =
        module.entry_point()(challenge.get(), recorder.state(), ReportRecorder::table(), &text);
    if (request.phase_request_bytes) {
        clock_large_requests(0);
        LargeRequestTimes times = large_request_times();
        auto seconds = [](auto from, auto to) {
            return std::chrono::duration<double>(to - from).count();
        };
        if (times.last_request) {
            outcome.setup_seconds = seconds(start, *times.last_request);
            if (times.first_release_after)
                outcome.search_seconds = seconds(*times.last_request, *times.first_release_after);
        }
    }
    // Reading the error's message and releasing it is module code, which
    // charges fuel: the figures after the call are read once it is done, so
    // that the fuel used is the budget that lets the whole call complete.
    if (result != 0) {
        ErrorMessageFaults faults;
        outcome.error = take_error_message(result, &faults);
        outcome.error_message_bytes = faults.bytes;
        outcome.error_message_missing = faults.missing;
        outcome.error_message_not_utf8 = faults.not_utf8;
    }
    outcome.call_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    outcome.after = module.figures();
    outcome.live_bytes_after = allocator_live_bytes();
    outcome.reports = std::move(recorder.reports);
    return outcome;
}

namespace {

// Whether the kept start of a message is UTF-8; a sequence that the cut
// at kKeptMessageBytes split does not count against it.
bool kept_text_is_utf8(std::string_view kept, bool cut) {
    if (cut) {
        size_t end = kept.size();
        auto byte = [&kept](size_t at) { return static_cast<unsigned char>(kept[at]); };
        for (int back = 0; back < 3 && end > 0 && (byte(end - 1) & 0xc0) == 0x80; ++back) --end;
        if (end > 0 && byte(end - 1) >= 0xc0) --end;
        kept = kept.substr(0, end);
    }
    return is_valid_utf8(kept);
}

}  // namespace

std::string take_error_message(VelkErrorHandle error, ErrorMessageFaults *faults) {
    auto *object = reinterpret_cast<VelkError *>(error);
    size_t length = 0;
    const char *bytes = object->table->message(object, &length);
    // A broken error object is the module's fault, said in words.
    std::string message;
    if (bytes == nullptr)
        message = "the module's error object gave no message";
    else if (length <= kKeptMessageBytes)
        message.assign(bytes, length);
    else
        message = std::string(bytes, kKeptMessageBytes) + "... (the module's message is " +
                  std::to_string(length) + " bytes long; velk keeps its first " +
                  std::to_string(kKeptMessageBytes) + ")";
    if (faults != nullptr) {
        faults->bytes = bytes != nullptr ? length : 0;
        faults->missing = bytes == nullptr;
        faults->not_utf8 =
            bytes != nullptr &&
            !kept_text_is_utf8(std::string_view(bytes, std::min(length, kKeptMessageBytes)),
                               length > kKeptMessageBytes);
    }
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
