#include "search_layout.h"

#include <cstring>
#include <utility>

#include "literal.h"
#include "support/failure.h"

namespace velk_algorithms::satisfiability::sat_maximize {

namespace {

constexpr unsigned kCountBits = 8;

// Bits that hold every 0-based variable below n, at least 1.
unsigned payload_bits(uint64_t n) {
    unsigned bits = 1;
    while (bits < 64 && (uint64_t{1} << bits) < n) ++bits;
    return bits;
}

// The sum of the clause's true variables under `assignment`, without a
// branch, rewriting each literal as its 0-based variable (clause_variable)
// on the way; three literals, nearly every clause, in a straight run.
uint64_t take_true_variable_sum(Clause &clause, const uint8_t *assignment) {
    auto take = [assignment](int32_t &literal) {
        bool positive = literal > 0;
        uint64_t variable = variable_index(literal);
        literal = static_cast<int32_t>(variable);
        return (assignment[variable] != 0) == positive ? variable : 0;
    };
    int32_t *literals = clause.data();
    if (clause.size() == 3) return take(literals[0]) + take(literals[1]) + take(literals[2]);
    uint64_t sum = 0;
    for (uint64_t i = 0; i < clause.size(); ++i) sum += take(literals[i]);
    return sum;
}

// The storage is taken over as bytes, each 32-bit word written no later than
// the 64-bit entry it overlays is read.
uint32_t word_at(const unsigned char *storage, uint64_t i) {
    uint32_t word;
    std::memcpy(&word, storage + 4 * i, sizeof word);
    return word;
}

void set_word(unsigned char *storage, uint64_t i, uint32_t word) {
    std::memcpy(storage + 4 * i, &word, sizeof word);
}

}  // namespace

SearchWorkspace::SearchWorkspace(SearchState &state)
    : state_(state),
      true_count_(std::move(state.true_count)),
      list_words_(std::move(state.unsat_clauses)),
      clause_words_(std::move(state.unsat_position)) {}

bool SearchWorkspace::compact_fits() const {
    uint64_t num_variables = state_.assignment.size();
    uint64_t num_clauses = state_.working_clauses.size();
    unsigned bits = payload_bits(num_variables);
    return bits <= 32 - kCountBits && num_clauses <= UINT32_MAX &&
           (uint64_t{1} << bits) <= num_clauses;
}

CompactView SearchWorkspace::lay_out_compact() {
    uint64_t num_clauses = state_.working_clauses.size();
    uint64_t unsat_length = list_words_.size();
    unsigned shift = 32 - payload_bits(state_.assignment.size());
    auto *list_storage = reinterpret_cast<unsigned char *>(list_words_.data());
    auto *state_storage = reinterpret_cast<unsigned char *>(clause_words_.data());

    // The list shrinks to 32-bit entries in the first half of its storage;
    // the positions take the second half.
    for (uint64_t i = 0; i < unsat_length; ++i)
        set_word(list_storage, i, static_cast<uint32_t>(list_words_[i]));
    unsigned char *position_storage = list_storage + 4 * num_clauses;
    for (uint64_t i = 0; i < unsat_length; ++i)
        set_word(position_storage, word_at(list_storage, i), static_cast<uint32_t>(i));

    // One pass for the states and the break counts; as every payload indexes
    // the counts, a clause adds 0 to some count where its own is not 1.
    unsigned char *count_storage = state_storage + 4 * num_clauses;
    auto *break_counts = reinterpret_cast<uint32_t *>(count_storage);
    std::memset(count_storage, 0, (uint64_t{1} << (32 - shift)) * sizeof(uint32_t));
    const uint8_t *assignment = state_.assignment.data();
    for (uint64_t c = 0; c < num_clauses; ++c) {
        Clause &clause = state_.working_clauses[c];
        uint64_t sum = take_true_variable_sum(clause, assignment);
        uint8_t count = true_count_[c];
        uint32_t word = static_cast<uint32_t>(sum) << shift | count;
        set_word(state_storage, c, word);
        break_counts[word >> shift] += count == 1;
    }
    auto *clause_state = reinterpret_cast<uint32_t *>(state_storage);

    return CompactView{state_.pos_occurrences.data(),
                       state_.neg_occurrences.data(),
                       state_.assignment.data(),
                       clause_state,
                       break_counts,
                       reinterpret_cast<uint32_t *>(list_storage),
                       reinterpret_cast<uint32_t *>(position_storage),
                       unsat_length,
                       shift};
}

WideView SearchWorkspace::lay_out_wide() {
    uint64_t num_clauses = state_.working_clauses.size();
    // Positions must fit above the count's byte.
    if (num_clauses > UINT64_MAX >> WideView::kPayloadShift) [[unlikely]]
        velk::raise_failure("too many working clauses for the search's clause states");
    OccurrenceList *pos = state_.pos_occurrences.data();
    for (uint64_t v = 0; v < state_.pos_occurrences.size(); ++v) pos[v].break_count = 0;
    uint64_t *clause_state = clause_words_.data();
    const uint8_t *assignment = state_.assignment.data();
    for (uint64_t c = 0; c < num_clauses; ++c) {
        uint8_t count = true_count_[c];
        // A listed clause's position is read before its word takes the state.
        Clause &clause = state_.working_clauses[c];
        // Every clause is rewritten, a listed one's sum being 0.
        uint64_t sum = take_true_variable_sum(clause, assignment);
        uint64_t payload = count == 0 ? clause_words_[c] : sum;
        clause_state[c] = payload << WideView::kPayloadShift | count;
        if (count == 1) ++pos[payload].break_count;
    }
    return WideView{pos,
                    state_.neg_occurrences.data(),
                    state_.assignment.data(),
                    clause_state,
                    pos,
                    list_words_.data(),
                    list_words_.size()};
}

}  // namespace velk_algorithms::satisfiability::sat_maximize
