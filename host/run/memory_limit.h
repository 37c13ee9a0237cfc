// How much memory a solve may take, and the least a challenge needs, so
// that a challenge that could never fit is refused before it is solved.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/formats/challenge_value.h"
#include "host/formats/track_text.h"
#include "host/run/known_solver.h"

namespace velk::host {

// The machine's physical memory in bytes (0 when unknown).
uint64_t physical_memory_bytes();

// The --memory-limit text as bytes (size_text.h). Throws InputError with
// one sentence when it is no size, or more than the physical memory (a
// limit the machine cannot enforce).
uint64_t parse_memory_limit(std::string_view text);

// A lower bound of the bytes a solve holds at once: the challenge's
// literals, which the child maps, and the tables of `solver` when velk knows the
// module's solver (null: a module velk knows nothing of).
uint64_t least_solve_bytes(uint64_t num_variables, uint64_t num_clauses, uint64_t num_literals,
                           const KnownSolver *solver);

// A solve that could never fit its memory limit, or a track whose tables
// could never fit the machine: refused before anything is built or solved.
class MemoryLimitError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws MemoryLimitError with one sentence naming `source` when the least
// a solve of `challenge` needs passes `limit`.
void check_solve_fits(const ChallengeValue &challenge, uint64_t limit, const std::string &source,
                      const KnownSolver *solver);

// Throws MemoryLimitError naming the track when the tables the generator
// builds for it could not fit in the physical memory.
void check_track_fits(const Track &track);

// Both checks for the challenges a track generates, before any is built:
// the generator's tables, and each solve's least against `limit`.
void check_track_solve_fits(const Track &track, uint64_t limit, const KnownSolver *solver);

// What --memory-limit bounds beyond the limit itself. A module shares its
// process with velk's runtime: velk's code and libraries, the stack, the
// allocator's segments and what it keeps beside live blocks, and the
// record of the solve; kModuleRunMargin covers them. A process may map
// kUntouchedRoom more than it may hold resident, for mappings it never
// touches (a library's code, an allocator's reserve), so that a process
// that touches all it maps passes its resident bound before the system
// refuses it memory, and velk sees it pass.
inline constexpr uint64_t kModuleRunMargin = uint64_t{64} << 20;
inline constexpr uint64_t kUntouchedRoom = uint64_t{32} << 20;

// The resident memory that a module run's process tree may hold at once
// beyond what its first process starts with as a copy of velk (velk's
// pages, shared with velk): the limit and kModuleRunMargin. Saturates.
uint64_t module_run_resident_bound(uint64_t limit);

// Whether velk bounds a module run's processes by what they hold resident
// and map: not in a sanitizer build, whose shadow memory grows with every
// byte the module touches and was mapped at start far past any bound.
bool module_process_bounds_apply();

// The address space a solve's child may map when it may hold `limit`
// bytes and has `mapped` bytes mapped before the module is loaded:
// module_run_resident_bound(limit) and kUntouchedRoom beyond `mapped`.
// Saturates.
uint64_t child_address_space(uint64_t mapped, uint64_t limit);

// Bounds this process's address space (RLIMIT_AS) by child_address_space
// of what it has mapped now, so that memory taken around the allocation
// entry points (the C library's malloc, mmap) cannot pass `limit` by far
// either. Does nothing where module_process_bounds_apply() is false, nor
// where the limit cannot be set (an emulator that ignores it).
void limit_address_space(uint64_t limit);

// Bounds the memory that the programs this process executes may commit
// (RLIMIT_DATA: private writable mappings, touched or not) by `limit`,
// kUntouchedRoom and what this process, a forked copy of velk, has
// resident now: an external solver's, whose resident bound is `limit`
// beyond those pages, so that a program that allocates without end is
// refused just past that bound, where its peak shows it. Async-signal-safe,
// for a forked child just before exec.
void limit_committed_memory(uint64_t limit);

}  // namespace velk::host
