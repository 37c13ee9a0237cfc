// What velk knows of a solver beyond the boundary: figures that hold for
// one solver's code only (its flip budget, the shape of its allocations,
// the size of its tables). The host applies them only to a module it
// recognises as that solver, and labels them with the solver's name; of any
// other module it knows only what the boundary says (include/velk/).
// Which solver a module is: solver_lookup.h.
#pragma once

#include <cstdint>
#include <string_view>

namespace velk::host {

struct ChallengeValue;

class KnownSolver {
public:
    virtual ~KnownSolver() = default;

    // The solver's name, which labels every figure that comes from here.
    virtual std::string_view name() const = 0;

    // The flips its search makes when it ends without a solution (its flip
    // budget), for a challenge of `num_clauses` clauses as given, before any
    // simplification, over `num_variables` variables (at least 1).
    virtual uint64_t max_flips(uint64_t num_clauses, uint64_t num_variables) const = 0;

    // Whether its search runs on `challenge` whenever the solve ends
    // normally, as the challenge alone shows; false where its set-up may end
    // the solve before any search (only a run of the set-up then tells).
    virtual bool always_searches(const ChallengeValue &challenge) const = 0;

    // The least size of the requests whose times split its call into a
    // set-up (up to its last allocation of that size) and a search (up to
    // its first release of that size after it): the large-request clock of
    // the allocation entry points (allocator.h).
    virtual uint64_t phase_request_bytes(uint64_t num_clauses) const = 0;

    // A lower bound of the bytes its tables hold at once.
    virtual uint64_t least_table_bytes(uint64_t num_variables, uint64_t num_clauses) const = 0;
};

}  // namespace velk::host
