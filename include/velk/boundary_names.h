// The names and constants that cross the module boundary, in one place: what
// a solver module exports to its host, what it imports from it, how it ends
// the process when its fuel runs out, and the symbols by which instrumented
// code reaches the metering runtime inside the module. The record layouts and
// function types are in velk/boundary.h, whose C macros for the exported
// names and the exhaustion line are checked against these below.
//
// The module's version script is generated from kModuleExports by
// cmake/VelkBoundary.cmake, which reads this file: keep each name a
// `inline constexpr char kName[] = "symbol";` line.
#pragma once

#include <velk/boundary.h>

namespace velk::boundary {

// --- Exported by the module, looked up by the host.

// VelkEntryPointFn: solves one challenge.
inline constexpr char kEntryPoint[] = "entry_point";
// VelkHelpFn: prints the algorithm's help text.
inline constexpr char kHelp[] = "help";

// int64_t: the fuel budget; the host sets it before a call.
inline constexpr char kFuelRemaining[] = "__fuel_remaining";
// uint64_t: the fold of every executed block's constant.
inline constexpr char kRuntimeSignature[] = "__runtime_signature";
// uint64_t: bytes ever obtained through the allocation entry points.
inline constexpr char kTotalMemoryUsage[] = "__total_memory_usage";
// int64_t: bytes held now.
inline constexpr char kCurrMemoryUsage[] = "__curr_memory_usage";
// int64_t: the most bytes held at once.
inline constexpr char kMaxMemoryUsage[] = "__max_memory_usage";

// Every symbol the module exports, and nothing else.
inline constexpr const char *kModuleExports[] = {
    kEntryPoint,      kHelp,           kFuelRemaining, kRuntimeSignature, kTotalMemoryUsage,
    kCurrMemoryUsage, kMaxMemoryUsage,
};

// --- Imported by the module, defined and exported by the host: the
// allocation entry points declared in velk/boundary.h.

inline constexpr char kAlloc[] = "velk_alloc";
inline constexpr char kAllocZeroed[] = "velk_alloc_zeroed";
inline constexpr char kRealloc[] = "velk_realloc";
inline constexpr char kDealloc[] = "velk_dealloc";
inline constexpr char kAllocError[] = "velk_alloc_error";

// --- Fuel exhaustion: the module prints this line, then the signature in
// decimal and a newline, on standard output and ends the process with this
// status.

inline constexpr int kFuelExhaustedStatus = 87;
inline constexpr char kRuntimeSignatureLine[] = "\nRuntime signature: ";

// --- Inside the module: the metering runtime's symbols that instrumented
// code uses, all hidden.

// void (int64_t amount): charges the budget; ends the process when spent.
inline constexpr char kCheckFuel[] = "__check_fuel";
// void (void): flushes this thread's counters into the globals.
inline constexpr char kCommitThreadCounters[] = "__commit_tls";
// Thread-local int64_t and uint64_t: charges and signature not yet committed.
inline constexpr char kThreadFuelUsed[] = "__thread_local_fuel_used";
inline constexpr char kThreadRuntimeSignature[] = "__thread_local_runtime_signature";
// Functions whose names start so are left unmetered on purpose.
inline constexpr char kUnmeteredPrefix[] = "__velk_unmetered";

// The C macros of velk/boundary.h say the same as the names above.
constexpr bool same_text(const char *a, const char *b) {
    while (*a != '\0' && *a == *b) ++a, ++b;
    return *a == *b;
}
static_assert(same_text(VELK_ENTRY_POINT_SYMBOL, kEntryPoint));
static_assert(same_text(VELK_HELP_SYMBOL, kHelp));
static_assert(same_text(VELK_FUEL_REMAINING_SYMBOL, kFuelRemaining));
static_assert(same_text(VELK_RUNTIME_SIGNATURE_SYMBOL, kRuntimeSignature));
static_assert(same_text(VELK_TOTAL_MEMORY_USAGE_SYMBOL, kTotalMemoryUsage));
static_assert(same_text(VELK_CURR_MEMORY_USAGE_SYMBOL, kCurrMemoryUsage));
static_assert(same_text(VELK_MAX_MEMORY_USAGE_SYMBOL, kMaxMemoryUsage));
static_assert(VELK_FUEL_EXHAUSTED_STATUS == kFuelExhaustedStatus);
static_assert(same_text(VELK_RUNTIME_SIGNATURE_LINE, kRuntimeSignatureLine));

}  // namespace velk::boundary
