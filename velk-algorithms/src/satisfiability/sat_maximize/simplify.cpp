#include "simplify.h"

#include <utility>

#include "support/failure.h"

namespace velk_algorithms::satisfiability::sat_maximize {

namespace {

enum class ClauseFate { Kept, Dropped, Unit, Contradiction };

struct Pass {
    uint64_t num_variables;
    velk::List<uint8_t> &fixed_true;
    velk::List<uint8_t> &fixed_false;
    velk::List<int32_t> &clause_buffer;
    bool changed = false;

    // Index of the literal's variable, after checking that it names one. The
    // magnitude is taken unsigned: -2^31 names variable 2^31, which exists
    // when num_variables reaches it, and below that it is refused with its
    // own message.
    uint64_t variable_index(int32_t literal) const {
        if (literal == INT32_MIN) [[unlikely]]
            refuse_most_negative_literal();
        uint32_t bits = static_cast<uint32_t>(literal);
        uint64_t variable = literal > 0 ? bits : 0u - bits;
        // A literal 0 wraps to the largest index and fails the same check.
        velk::check_index(variable - 1, num_variables);
        return variable - 1;
    }

    void refuse_most_negative_literal(VELK_HERE_DEFAULTS) const;

    // Leaves the kept literals of `clause` in clause_buffer; says its fate.
    ClauseFate examine(const Clause &clause) {
        clause_buffer.clear();
        if (clause.empty()) return ClauseFate::Contradiction;
        uint64_t length = clause.size();
        for (uint64_t i = 0; i < length; ++i) {
            int32_t literal = clause[i];
            uint64_t index = variable_index(literal);
            bool made_true = literal > 0 ? fixed_true[index] != 0 : fixed_false[index] != 0;
            bool made_false = literal > 0 ? fixed_false[index] != 0 : fixed_true[index] != 0;
            if (made_true) {
                changed = true;
                return ClauseFate::Dropped;
            }
            if (made_false) {
                changed = true;
                continue;
            }
            // The first later position holding the literal or its negation
            // decides: a negation makes the clause always true, a repeat (tested
            // first: -2^31 is its own unsigned negation) stands in for this one.
            bool repeated = false;
            for (uint64_t j = i + 1; j < length; ++j) {
                if (clause[j] == literal) {
                    repeated = true;
                    break;
                }
                if (static_cast<uint32_t>(clause[j]) == 0u - static_cast<uint32_t>(literal)) {
                    changed = true;
                    return ClauseFate::Dropped;
                }
            }
            if (repeated) {
                changed = true;
                continue;
            }
            clause_buffer.push_back(literal);
        }
        if (clause_buffer.empty()) return ClauseFate::Contradiction;
        if (clause_buffer.size() == 1) return ClauseFate::Unit;
        return ClauseFate::Kept;
    }

    // One pass from `current` into `next`; false on a contradiction (no clause after it examined).
    bool run(const velk::List<Clause> &current, velk::List<Clause> &next) {
        for (const Clause &clause : current) {
            switch (examine(clause)) {
                case ClauseFate::Contradiction:
                    return false;
                case ClauseFate::Dropped:
                    break;
                case ClauseFate::Unit: {
                    changed = true;
                    int32_t unit = clause_buffer[0];
                    if (unit > 0)
                        fixed_true[static_cast<uint64_t>(unit) - 1] = 1;
                    else
                        fixed_false[uint64_t{0u - static_cast<uint32_t>(unit)} - 1] = 1;
                    break;
                }
                case ClauseFate::Kept:
                    // The copy is obtained before the list grows to take it.
                    next.push_back(Clause::copy_of(clause_buffer.data(), clause_buffer.size()));
                    break;
            }
        }
        return true;
    }
};

}  // namespace

Simplification simplify_clauses(const velk::List<Clause> &clauses, uint64_t num_variables) {
    Simplification result;
    result.fixed_true = velk::List<uint8_t>::zeroed(num_variables);
    result.fixed_false = velk::List<uint8_t>::zeroed(num_variables);

    velk::List<Clause> current = velk::List<Clause>::with_capacity(clauses.size());
    for (const Clause &clause : clauses)
        current.push_back(Clause::copy_of(clause.data(), clause.size()));

    // Every pass's output list starts with room for half the challenge's
    // clauses; the scratch list is sized from the first clause, which is
    // where a challenge without clauses fails.
    uint64_t next_room = clauses.size() / 2;
    velk::List<Clause> next = velk::List<Clause>::with_capacity(next_room);
    result.clause_buffer = velk::List<int32_t>::with_capacity(clauses.at(0).size());

    for (;;) {
        ++result.passes;
        Pass pass{num_variables, result.fixed_true, result.fixed_false, result.clause_buffer};
        if (!pass.run(current, next)) {
            result.contradiction = true;
            return result;
        }
        // The pass's input is released whether or not it changed anything;
        // a pass that found its input empty changes nothing and ends here.
        current = std::move(next);
        if (!pass.changed) break;
        next = velk::List<Clause>::with_capacity(next_room);
    }
    result.working_clauses = std::move(current);
    return result;
}

void Pass::refuse_most_negative_literal(const char *file, unsigned line, unsigned column) const {
    if (num_variables < uint64_t{1} << 31)
        velk::raise_failure_at("index out of range: literal -2147483648 names no variable",
                               velk::SourceLocation{file, line, column});
}

}  // namespace velk_algorithms::satisfiability::sat_maximize
