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

// The address space a solve's child may map when it may hold `limit`
// bytes through the allocation entry points and has `mapped` bytes mapped
// before the module is loaded: the limit, half as much again for what the
// allocator keeps beside live blocks, and 256 MiB for the module's code,
// its stack and the allocator's segments. Saturates.
uint64_t child_address_space(uint64_t mapped, uint64_t limit);

// Bounds this process's address space (RLIMIT_AS) by child_address_space
// of what it has mapped now, so that memory taken around the allocation
// entry points (the C library's malloc, mmap) cannot pass `limit` by far
// either. Does nothing in a sanitizer build, whose shadow memory is mapped
// already and far exceeds any such bound, nor where the limit cannot be
// set (an emulator that ignores it).
void limit_address_space(uint64_t limit);

}  // namespace velk::host
