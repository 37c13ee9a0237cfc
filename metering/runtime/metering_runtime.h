// The metering runtime: the five globals a host reads and writes, the two
// per-thread counters behind them, and the two routines that instrumented
// code calls. Compiled without instrumentation. Each symbol's name is the one
// velk/boundary_names.h gives it; the module's export check holds the two to
// each other.
#pragma once

#include <cstdint>

extern "C" {
// Exported: the host sets the budget and reads the figures.
extern int64_t __fuel_remaining;
extern uint64_t __runtime_signature;
extern uint64_t __total_memory_usage;
extern int64_t __curr_memory_usage;
extern int64_t __max_memory_usage;

// Per-thread: charged by each executed block, flushed by __commit_tls.
extern __thread int64_t __thread_local_fuel_used;
extern __thread uint64_t __thread_local_runtime_signature;

// Subtracts `amount` (> 0) from the budget; when the exact difference is
// negative, the first thread to get there prints the signature line and ends
// the process with velk::boundary::kFuelExhaustedStatus, and any other thread
// waits for that end.
void __check_fuel(int64_t amount);

// Commits this thread's counters into the globals. Called by every metered
// function before it returns.
void __commit_tls(void);
}

// Initial value of __runtime_signature, fixed for every build.
inline constexpr uint64_t kInitialRuntimeSignature = 0x5e1f'ca5e'd00d'f00dULL;
