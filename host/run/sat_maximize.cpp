#include "host/run/sat_maximize.h"

#include <algorithm>

#include "host/formats/challenge_value.h"
#include "host/run/elf_symbols.h"
#include "satisfiability/sat_maximize/search_parameters.h"

namespace velk::host {

namespace {

// The mangled name of the solver's entry, its parameters left out.
constexpr char kEntrySymbolPrefix[] =
    "_ZN15velk_algorithms14satisfiability12sat_maximize15solve_challengeE";

// Its search keeps well over this much per variable (occurrence lists,
// assignment, true counts, break counts) and per clause (the clause's
// block, its unsatisfied-list position and state).
constexpr uint64_t kBytesPerVariable = 40;
constexpr uint64_t kBytesPerClause = 48;

uint32_t variable_of(int32_t literal) {
    uint32_t bits = static_cast<uint32_t>(literal);
    return literal < 0 ? 0u - bits : bits;
}

// a * b + c * d, saturating at the largest value.
uint64_t saturating_sum(uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
    uint64_t ab = 0, cd = 0, sum = 0;
    if (__builtin_mul_overflow(a, b, &ab) || __builtin_mul_overflow(c, d, &cd) ||
        __builtin_add_overflow(ab, cd, &sum))
        return UINT64_MAX;
    return sum;
}

class SatMaximize final : public KnownSolver {
public:
    std::string_view name() const override { return "sat_maximize"; }

    // The solver's own computation, linked unmetered.
    uint64_t max_flips(uint64_t num_clauses, uint64_t num_variables) const override {
        return velk_algorithms::satisfiability::sat_maximize::search_parameters(num_clauses,
                                                                                num_variables)
            .max_flips;
    }

    // Its simplification ends the solve before the search only when it
    // leaves a clause without literals. A clause loses a literal by a
    // repeat (the repeat stays), a literal made false, or as a whole (a
    // tautology or a satisfied clause); literals become false only once a
    // unit clause has fixed a variable, and only a clause naming a single
    // variable can be or become a unit while none is fixed. So where every
    // clause names two variables or more, nothing is ever fixed and the
    // search runs. One pass over the literals, nothing allocated.
    bool always_searches(const ChallengeValue &challenge) const override {
        for (ClauseList::Clause clause : challenge.clauses) {
            if (clause.empty()) return false;
            uint32_t first = variable_of(clause[0]);
            bool another = false;
            for (size_t i = 1; i < clause.size() && !another; ++i)
                another = variable_of(clause[i]) != first;
            if (!another) return false;
        }
        return true;
    }

    // Its last set-up allocation is its list of unsatisfied clauses'
    // positions, 8 bytes per working clause, and nearly every clause of a
    // benchmark challenge is a working clause; its per-clause blocks and
    // per-literal lists are smaller. It allocates nothing while it
    // searches, and releases its tables once it is done.
    uint64_t phase_request_bytes(uint64_t num_clauses) const override {
        return std::max<uint64_t>(4 * num_clauses, 64);
    }

    uint64_t least_table_bytes(uint64_t num_variables, uint64_t num_clauses) const override {
        return saturating_sum(num_variables, kBytesPerVariable, num_clauses, kBytesPerClause);
    }
};

}  // namespace

bool is_sat_maximize(const std::string &module_path) {
    return defines_symbol_with_prefix(module_path, kEntrySymbolPrefix);
}

const KnownSolver &sat_maximize() {
    static const SatMaximize solver;
    return solver;
}

}  // namespace velk::host
