#include "simplify.h"

#include <utility>

#include "support/failure.h"
#include "support/memory.h"

namespace velk_algorithms::satisfiability::sat_maximize {

namespace {

enum class ClauseFate { Kept, Dropped, Unit, Contradiction };

// The private copy of the challenge's clauses that the first pass takes, as
// the allocator sees it: the clause records, then a block of each clause's
// length. The first pass reads the literals where the challenge holds them
// (the same literals: the challenge is only read), so a block holds
// nothing, and the records' storage holds only the blocks' addresses, for
// their release: a third of it is written where whole records would fill
// it.
class ChallengeCopy {
public:
    ChallengeCopy() = default;
    ChallengeCopy(const ChallengeCopy &) = delete;
    ChallengeCopy &operator=(const ChallengeCopy &) = delete;
    ~ChallengeCopy() { release(); }

    void obtain_for(const velk::List<Clause> &clauses) {
        uint64_t count = clauses.size();
        if (count == 0) return;
        size_t record_bytes = velk::request_bytes(count, sizeof(Clause), alignof(Clause));
        blocks_ = static_cast<void **>(velk::obtain(record_bytes, alignof(Clause)));
        clauses_ = &clauses;
        for (uint64_t i = 0; i < count; ++i) {
            uint64_t length = clauses[i].size();
            void *block = nullptr;
            if (length != 0)
                block = velk::obtain(velk::request_bytes(length, sizeof(int32_t), alignof(int32_t)),
                                     alignof(int32_t));
            blocks_[i] = block;
            obtained_ = i + 1;
        }
    }

    // Each clause's block in order, then the records.
    void release() {
        if (clauses_ == nullptr) return;
        const velk::List<Clause> &clauses = *clauses_;
        for (uint64_t i = 0; i < obtained_; ++i)
            if (blocks_[i] != nullptr)
                velk::release(blocks_[i], clauses[i].size() * sizeof(int32_t), alignof(int32_t));
        velk::release(blocks_, clauses.size() * sizeof(Clause), alignof(Clause));
        clauses_ = nullptr;
    }

private:
    const velk::List<Clause> *clauses_ = nullptr;
    void **blocks_ = nullptr;
    uint64_t obtained_ = 0;
};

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
        uint64_t variable = magnitude(literal);
        // A literal 0 wraps to the largest index and fails the same check.
        velk::check_index(variable - 1, num_variables);
        return variable - 1;
    }

    void refuse_most_negative_literal(VELK_HERE_DEFAULTS) const;

    // Whether the three literals name distinct variables, none of them
    // fixed: such a clause is kept as it is. Any other clause, one with a
    // literal out of range included, takes the literal-by-literal path,
    // which fails at the right literal. Tests are combined without
    // short-circuits, so that the common case is one straight run.
    bool keeps_three(const int32_t *literals) const {
        uint64_t a = magnitude(literals[0]) - 1;
        uint64_t b = magnitude(literals[1]) - 1;
        uint64_t c = magnitude(literals[2]) - 1;
        if (!((a < num_variables) & (b < num_variables) & (c < num_variables))) return false;
        const uint8_t *made_true = fixed_true.data();
        const uint8_t *made_false = fixed_false.data();
        unsigned fixed = made_true[a] | made_false[a] | made_true[b] | made_false[b] |
                         made_true[c] | made_false[c];
        return (fixed == 0) & (a != b) & (a != c) & (b != c);
    }

    static uint64_t magnitude(int32_t literal) {
        uint32_t bits = static_cast<uint32_t>(literal);
        return literal > 0 ? bits : 0u - bits;
    }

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
        // The buffer would grow while taking a kept clause of three literals
        // in turn: only once it holds three does such a clause skip it.
        bool three_fit = clause_buffer.capacity() >= 3;
        for (const Clause &clause : current) {
            if (clause.size() == 3 && three_fit && keeps_three(clause.data())) {
                next.push_back(Clause::copy_of(clause.data(), 3));
                continue;
            }
            ClauseFate fate = examine(clause);
            three_fit = clause_buffer.capacity() >= 3;
            switch (fate) {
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

    ChallengeCopy copy;
    copy.obtain_for(clauses);
    velk::List<Clause> current;

    // Every pass's output list starts with room for half the challenge's
    // clauses; the scratch list is sized from the first clause, which is
    // where a challenge without clauses fails.
    uint64_t next_room = clauses.size() / 2;
    velk::List<Clause> next = velk::List<Clause>::with_capacity(next_room);
    result.clause_buffer = velk::List<int32_t>::with_capacity(clauses.at(0).size());

    for (;;) {
        ++result.passes;
        Pass pass{num_variables, result.fixed_true, result.fixed_false, result.clause_buffer};
        bool first = result.passes == 1;
        if (!pass.run(first ? clauses : current, next)) {
            result.contradiction = true;
            return result;
        }
        // The pass's input is released whether or not it changed anything;
        // a pass that found its input empty changes nothing and ends here.
        if (first) copy.release();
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
