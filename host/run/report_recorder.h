// The host's save-solution callback: the state and table handed to
// entry_point, which copy each report as it arrives.
#pragma once

#include <velk/boundary.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace velk::host {

class ReportRecorder {
public:
    ReportRecorder() = default;
    ReportRecorder(const ReportRecorder &) = delete;
    ReportRecorder &operator=(const ReportRecorder &) = delete;
    virtual ~ReportRecorder() = default;

    // The callback pair for entry_point; the state is this recorder.
    void *state() { return this; }
    static const VelkSaveSolutionTable *table();

    // Every report, copied in report order: one 0/1 byte per variable.
    std::vector<std::vector<uint8_t>> reports;
    // When set, called with each report once it is copied, so that a caller
    // can pass it on before a later crash or fuel exhaustion ends the
    // process; `reports` then keeps none (the caller has them, and a
    // solve's child holds no more than one report of host memory).
    std::function<void(const std::vector<uint8_t> &)> on_report;
    // When set, a report whose length is not `expected_length` is not
    // copied (its length may be any figure the module passes, 2^40 as
    // well): this is called with its index and length in its place.
    uint64_t expected_length = 0;
    std::function<void(size_t index, uint64_t length)> on_wrong_length;

protected:
    // The callback's result for report `index`, once recorded and passed on:
    // success, an error object for the module to release, or an exception
    // through the module.
    virtual VelkErrorHandle answer(size_t index);

private:
    size_t reports_made_ = 0;
    static VelkErrorHandle save_solution(void *state, const VelkSolution *solution);
};

}  // namespace velk::host
