// A solve's flips. The metered module exports no count: velk carries the
// counting build of its solver beside it (sat_maximize_counting.so beside
// sat_maximize.so; the solver's flip_count.h), the same sources charging no
// fuel, which counts its search's flips. velk runs it after a metered solve,
// on the same challenge, seed and limits, only where the flips are not
// known otherwise:
//   - a satisfied solve, or one whose fuel ran out as its solution was
//     reported: the whole solve again, counted;
//   - a solve that ended unknown: its search ran its whole flip budget,
//     unless simplification found a contradiction and no search ran. Where
//     the challenge alone shows that no contradiction can be found
//     (KnownSolver::always_searches: every clause names two variables or
//     more, as in every generated challenge), nothing runs; otherwise a run
//     of the set-up alone tells which, once per challenge (the seed does
//     not change it), so that further seeds and tries cost nothing;
//   - any other end (fuel exhausted before a solution, a timeout, an
//     error, ...): the flips are not known.
// Whenever both run, the counting build's reports must be the module's,
// or the flips are not known and the note says why.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/run/known_solver.h"
#include "host/run/module_copy.h"
#include "host/run/solve_outcome.h"
#include "host/run/solve_request.h"
#include "host/supervise/interrupt_signals.h"

namespace velk::host {

// The counting build beside the module at `module_path`, when the module is
// sat_maximize and the file is there.
std::optional<std::string> counting_build_path(const std::string &module_path,
                                               const KnownSolver *solver);

// What velk knows of the searches of one challenge, whatever its seed.
struct ChallengeSearch {
    // The solver's flip budget for the challenge.
    uint64_t max_flips = 0;
    // Whether a search runs at all, once a set-up-only run has told.
    std::optional<bool> runs;
};

class FlipCounter {
public:
    // Counts nothing without a counting build. Its bytes are read once,
    // here (module_copy.h): every counting run loads them. Throws
    // ModuleError when the counting build cannot be read. `solver`, the
    // module's when velk knows it, tells from the clauses alone where a
    // search runs.
    explicit FlipCounter(const std::optional<std::string> &counting_path,
                         const KnownSolver *solver = nullptr);

    bool available() const { return copy_ != nullptr; }
    // The counting build's SHA-256; empty without one.
    std::string counting_sha256() const { return copy_ ? copy_->sha256() : std::string(); }

    // Where `metered` ended unknown and `search` does not yet say whether a
    // search runs, learns from `challenge` alone that one does, when the
    // solver's rules show it (KnownSolver::always_searches). Only such an
    // ending pays for the pass over the clauses.
    void learn_from_clauses(const IsolatedOutcome &metered, const ChallengeValue &challenge,
                            ChallengeSearch &search) const;

    // The counting run that `metered` needs: none when its flips are known
    // already or cannot be.
    FlipCounting needed(const IsolatedOutcome &metered, const ChallengeSearch &search) const;

    // The counting run's request: `metered`'s, on the counting build.
    SolveRequest request(const SolveRequest &metered, FlipCounting mode) const;

    // Sets metered.flips, or metered.flips_note, from the counting run of
    // `mode` that ended with `counted` (nothing for a mode of None), and
    // learns of `search` what the run told.
    void record(IsolatedOutcome &metered, FlipCounting mode, const IsolatedOutcome *counted,
                ChallengeSearch &search) const;

    // The four above for one solve, the counting run run alone.
    void count(IsolatedOutcome &metered, const SolveRequest &request, ChallengeSearch &search,
               const InterruptGuard *interrupts) const;

private:
    std::shared_ptr<const ModuleCopy> copy_;
    const KnownSolver *solver_;
};

}  // namespace velk::host
