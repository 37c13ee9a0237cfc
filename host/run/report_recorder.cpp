/*
 * Takes the solutions a module reports through a C callback, copies those it accepts, and hands
 * each copy to `on_report` or keeps it in `reports`.
 */
#include "host/run/report_recorder.h"

namespace velk::host {

const VelkSaveSolutionTable *ReportRecorder::table() {
    // The module calls only the shared-access entry; the other slots stay empty.
    static constexpr VelkSaveSolutionTable kTable = {
        nullptr, sizeof(ReportRecorder), alignof(ReportRecorder), nullptr, nullptr, save_solution};
    return &kTable;
}

VelkErrorHandle ReportRecorder::answer(size_t) { return 0; }

VelkErrorHandle ReportRecorder::save_solution(void *state, const VelkSolution *solution) {
    auto *recorder = static_cast<ReportRecorder *>(state);
    size_t index = recorder->reports_made_;
    // A refused report is not counted: after two good ones, a wrong length is passed on with index
    // 2, and the next good report has index 2 as well.
    if (recorder->on_wrong_length && solution->length != recorder->expected_length) {
        recorder->on_wrong_length(index, solution->length);
        return 0;
    }
    ++recorder->reports_made_;
    std::vector<uint8_t> copy(solution->variables, solution->variables + solution->length);
    if (recorder->on_report)
        recorder->on_report(copy);
    else
        recorder->reports.push_back(std::move(copy));
    return recorder->answer(index);
}

}  // namespace velk::host
