#include "search_layout.h"

#include <velk/boundary.h>

#include <bit>
#include <cstddef>
#include <cstring>
#include <type_traits>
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

// Literal's 0-based variable (clause_variable's entry), into `entry`, and
// that variable where `assignment` makes the literal true, else 0.
__attribute__((always_inline)) inline uint64_t take(int32_t literal, const uint8_t *assignment,
                                                    int32_t &entry) {
    bool positive = literal > 0;
    uint64_t variable = variable_index(literal);
    entry = static_cast<int32_t>(variable);
    return (assignment[variable] != 0) == positive ? variable : 0;
}

// The sum of the clause's true variables under `assignment`, without a
// branch, rewriting each literal as its 0-based variable (clause_variable)
// on the way; three literals, nearly every clause, in a straight run.
uint64_t take_true_variable_sum(Clause &clause, const uint8_t *assignment) {
    int32_t *literals = clause.data();
    if (clause.size() == 3)
        return take(literals[0], assignment, literals[0]) +
               take(literals[1], assignment, literals[1]) +
               take(literals[2], assignment, literals[2]);
    uint64_t sum = 0;
    for (uint64_t i = 0; i < clause.size(); ++i) sum += take(literals[i], assignment, literals[i]);
    return sum;
}

// A clause record written as a flat clause over the list it held.
typedef FlatClause __attribute__((may_alias)) FlatRecord;

// The same for a clause of `length` literals at `literals`, laying it out
// flat in `flat` as it goes: a clause of three has its variables held (its
// storage, never read again, keeps the literals); any other has them
// rewritten in its storage, and the first (up to) three of them, 0 for
// none, held, which is where a clause of two is read and a longer one only
// asked for ahead.
__attribute__((always_inline)) inline uint64_t take_flat(int32_t *literals, uint64_t length,
                                                         const uint8_t *assignment,
                                                         FlatRecord &flat) {
    flat.length = static_cast<uint32_t>(length);
    flat.storage = literals;
    if (length == 3)
        return take(literals[0], assignment, flat.held[0]) +
               take(literals[1], assignment, flat.held[1]) +
               take(literals[2], assignment, flat.held[2]);
    uint64_t sum = 0;
    for (uint64_t i = 0; i < length; ++i) sum += take(literals[i], assignment, literals[i]);
    for (uint64_t i = 0; i < FlatClause::kHeldLiterals; ++i)
        flat.held[i] = i < length ? literals[i] : 0;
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

// A word of the clause records, read and written as itself whatever object
// the record held: a list's fields, or a flat clause's.
typedef uint64_t __attribute__((may_alias)) RecordWord;

// Gives `count` flat records back as their clauses' lists: storage of
// exactly the length, in the boundary's layout of a list (capacity, address,
// length). A flat record's words are its first two literals, the third with
// the length above it, and the storage.
void unflatten(RecordWord *words, uint64_t count) {
    static_assert(std::endian::native == std::endian::little);
    static_assert(offsetof(FlatClause, length) == 12 && offsetof(FlatClause, storage) == 16);
    static_assert(offsetof(VelkLiteralList, capacity) == 0 &&
                  offsetof(VelkLiteralList, literals) == 8 &&
                  offsetof(VelkLiteralList, length) == 16);
    for (RecordWord *end = words + 3 * count; words != end; words += 3) {
        uint64_t length = words[1] >> 32;
        words[1] = words[2];
        words[0] = length;
        words[2] = length;
    }
}

}  // namespace

SearchWorkspace::SearchWorkspace(SearchState &state)
    : state_(state),
      true_count_(std::move(state.true_count)),
      list_words_(std::move(state.unsat_clauses)),
      clause_words_(std::move(state.unsat_position)) {}

SearchWorkspace::~SearchWorkspace() {
    if (!flat_clauses_) return;
    unflatten(reinterpret_cast<RecordWord *>(state_.working_clauses.data()),
              state_.working_clauses.size());
}

bool SearchWorkspace::compact_fits() const {
    uint64_t num_variables = state_.assignment.size();
    uint64_t num_clauses = state_.working_clauses.size();
    unsigned bits = payload_bits(num_variables);
    return bits <= 32 - kCountBits && num_clauses <= UINT32_MAX &&
           (uint64_t{1} << bits) <= num_clauses;
}

CompactView SearchWorkspace::lay_out_compact() { return lay_out_compact_on<FlatClause>(); }

CompactListView SearchWorkspace::lay_out_compact_in_lists() { return lay_out_compact_on<Clause>(); }

template <class ClauseRecord>
CompactViewOn<ClauseRecord> SearchWorkspace::lay_out_compact_on() {
    constexpr bool kFlat = std::is_same_v<ClauseRecord, FlatClause>;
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
    Clause *clauses = state_.working_clauses.data();
    auto *flat = reinterpret_cast<FlatRecord *>(clauses);
    const uint8_t *true_count = true_count_.data();
    // Each record is read whole before it is laid out flat; any clause's
    // room beyond its length shows in `spare`.
    uint64_t spare = 0;
    for (uint64_t c = 0; c < num_clauses; ++c) {
        uint64_t sum;
        if constexpr (kFlat) {
            int32_t *literals = clauses[c].data();
            uint64_t length = clauses[c].size();
            spare |= clauses[c].capacity() ^ length;
            sum = take_flat(literals, length, assignment, flat[c]);
        } else {
            sum = take_true_variable_sum(clauses[c], assignment);
        }
        uint8_t count = true_count[c];
        uint32_t word = static_cast<uint32_t>(sum) << shift | count;
        set_word(state_storage, c, word);
        break_counts[word >> shift] += count == 1;
    }
    flat_clauses_ = kFlat;
    if (spare != 0) [[unlikely]]
        velk::raise_failure("a working clause has room beyond its literals");
    auto *clause_state = reinterpret_cast<uint32_t *>(state_storage);

    return CompactViewOn<ClauseRecord>{reinterpret_cast<ClauseRecord *>(clauses),
                                       state_.pos_occurrences.data(),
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
    return WideView{state_.working_clauses.data(),
                    pos,
                    state_.neg_occurrences.data(),
                    state_.assignment.data(),
                    clause_state,
                    pos,
                    list_words_.data(),
                    list_words_.size()};
}

}  // namespace velk_algorithms::satisfiability::sat_maximize
