// What one solve is asked to do: the one request type of every solve,
// whether it runs in this process (solve.h) or in a child (isolated_solve.h).
// A command fills it from its options and solve_defaults.h fills what the
// user left unset.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/formats/challenge_value.h"
#include "host/run/module_copy.h"

namespace velk::host {

// How a solve of the counting build (flip_count.h) counts its flips.
enum class FlipCounting : uint8_t {
    None,       // a solve of any module: nothing counted
    Whole,      // the whole solve, its search's flips counted
    SetUpOnly,  // the set-up alone: whether the search would run
};

struct SolveRequest {
    // The challenge; the caller keeps it alive for the whole solve, and for
    // an isolated solve until its outcome has been read.
    const ChallengeValue *challenge = nullptr;
    // The module to load in the child (an in-process solve is handed the
    // module loaded).
    std::string module_path;
    // Its bytes as velk hashed them before the solves, which the child
    // loads in place of the file; none: the file as it is then.
    std::shared_ptr<const ModuleCopy> module_copy;
    // The fuel budget stored before the call; by default the module's value stands.
    std::optional<int64_t> fuel;
    // The hyperparameter text; absent when empty optional.
    std::optional<std::string> hyperparameters;
    // Wall time after which the child is killed (isolated solves only).
    std::optional<double> timeout_seconds;
    // CPU seconds of the child's whole process tree after which it is
    // killed (isolated solves only; checked every 0.02 s).
    std::optional<double> cpu_limit_seconds;
    // Bytes the module may hold at once through the allocation entry points;
    // a request beyond it ends the solve with status memory_limit (isolated
    // solves only: the child enforces it, and the child's processes are
    // bounded by it and velk's margin too, memory_limit.h).
    std::optional<uint64_t> memory_limit;
    // With a size, time the set-up and the search apart by the large-request
    // clock of the allocation entry points (allocator.h), large meaning at
    // least this many bytes: a figure of the module's solver, when velk
    // knows it (KnownSolver::phase_request_bytes).
    std::optional<uint64_t> phase_request_bytes;
    // Called with each report as it arrives, so that a caller can pass it on
    // before a later crash or fuel exhaustion ends the process (in-process
    // solves; an isolated solve's child streams its reports to the parent).
    std::function<void(const std::vector<uint8_t> &)> on_report;
    // Called in place of copying a report whose length is not the
    // challenge's number of variables, when set (ReportRecorder).
    std::function<void(size_t index, uint64_t length)> on_wrong_length;
    // With a mode other than None, module_path is a counting build and the
    // isolated solve's outcome carries its count (counted_flips).
    FlipCounting flip_counting = FlipCounting::None;
};

}  // namespace velk::host
