// What one entry_point call left behind in its process, as the host sees
// it from outside the module: memory taken through the allocation entry
// points and not given back, threads and child processes still there when
// the call returned, and an error object that broke its contract. A
// conformance check of a module reads it (host/campaigns/module_check.h);
// a solve's child records it after every call.
#pragma once

#include <cstdint>
#include <optional>

namespace velk::host {

struct CallResidue {
    // Bytes held through the allocation entry points (allocator_live_bytes)
    // before the hyperparameter text was handed over, and once the call
    // and the release of its error object were over.
    int64_t live_bytes_before = 0;
    int64_t live_bytes_after = 0;
    // Threads and child processes (ended ones not yet reaped included) of
    // the process just before the call, and once it returned: the same
    // counts unless the call left some (an emulator may run threads of its
    // own, counted in both).
    uint64_t threads_before = 0, threads_after = 0;
    uint64_t child_processes_before = 0, child_processes_after = 0;
    // entry_point returned an error object; the length of its message, as the module gave
    // it (velk keeps its start: solve.h), and whether it was a null pointer,
    // or not valid UTF-8.
    bool error_returned = false;
    uint64_t error_message_bytes = 0;
    bool error_message_missing = false;
    bool error_message_not_utf8 = false;
};

// The threads and child processes of this process now, from /proc/self;
// none when it cannot be read.
std::optional<uint64_t> threads_now();
std::optional<uint64_t> child_processes_now();

}  // namespace velk::host
