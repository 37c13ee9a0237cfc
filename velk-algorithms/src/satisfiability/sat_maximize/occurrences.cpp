#include "occurrences.h"

#include <cstring>

namespace velk_algorithms::satisfiability::sat_maximize {

namespace {

// Clauses ahead of the one being worked on whose lists are asked for. The
// lists of consecutive clauses are scattered over the per-literal records,
// so each access would wait on memory in turn; asking early keeps many of
// those fetches in flight at once. Nothing the lists hold depends on it.
constexpr uint64_t kAhead = 8;

// From this many variables on, the per-literal records (48 bytes a
// variable) outgrow the nearer caches and are asked for ahead; below it the
// asking would cost more fuel than it saves time.
constexpr uint64_t kFarApartVariables = uint64_t{1} << 15;

// Both ends of each record: a third of the 24-byte records cross into the
// next cache line, where their length lies, and a fetch of the first line
// alone left the push to wait for the second.
void prefetch_records(Occurrences &occurrences, const Clause &clause) {
    for (int32_t literal : clause) {
        const char *record = reinterpret_cast<const char *>(&occurrences_of(occurrences, literal));
        __builtin_prefetch(record);
        __builtin_prefetch(record + sizeof(OccurrenceList) - 1);
    }
}

// The slot each literal's next index goes to (its list's record having been
// asked for earlier). A list that grows before then only wastes the fetch.
void prefetch_slots(Occurrences &occurrences, const Clause &clause) {
    for (int32_t literal : clause) {
        const OccurrenceList &list = occurrences_of(occurrences, literal);
        __builtin_prefetch(list.data() + list.size(), 1);
    }
}

// Which literals occur, found in a pass of their own before any list is
// reserved: a byte per literal, variable by variable (+v at 2(v - 1), -v
// after it), so that the pass's scattered accesses fall within 2 bytes a
// variable rather than over the 48 bytes of its two records. The bytes
// are borrowed from the end of the negative records' storage, obtained but
// not yet built, and each variable's pair is read before its records are
// built (see reserve_marked).
class OccurringLiterals {
public:
    explicit OccurringLiterals(velk::List<OccurrenceList> &neg_storage, uint64_t num_variables)
        : marks_(reinterpret_cast<uint8_t *>(neg_storage.data()) +
                 num_variables * (sizeof(OccurrenceList) - 2)) {
        std::memset(marks_, 0, 2 * num_variables);
    }

    __attribute__((always_inline)) void mark(int32_t literal) {
        marks_[2 * variable_index(literal) + (literal < 0)] = 1;
    }

    // Whether +v and -v (0-based v) occur.
    bool positive(uint64_t v) const { return marks_[2 * v] != 0; }
    bool negative(uint64_t v) const { return marks_[2 * v + 1] != 0; }

private:
    uint8_t *marks_;
};

void mark_occurring(OccurringLiterals &occurring, const velk::List<Clause> &working_clauses) {
    for (const Clause &clause : working_clauses) {
        if (clause.size() == 3) {
            const int32_t *literals = clause.data();
            occurring.mark(literals[0]);
            occurring.mark(literals[1]);
            occurring.mark(literals[2]);
            continue;
        }
        for (int32_t literal : clause) occurring.mark(literal);
    }
}

// Builds every record, obtaining room for `room` entries for each literal
// that occurs, variable by variable. The requests are all of one size, so
// the allocator sees the same sequence in any order of the literals; in this
// one the lists of nearby variables lie together. The marks take the
// storage's last 2 bytes per record, in the records' order, so building
// -v's record overwrites only marks of variables up to v: v's are read
// first.
void reserve_marked(Occurrences &occurrences, const OccurringLiterals &occurring,
                    uint64_t num_variables, uint64_t room) {
    for (uint64_t v = 0; v < num_variables; ++v) {
        bool positive = occurring.positive(v);
        bool negative = occurring.negative(v);
        occurrences.pos.push_back(positive ? OccurrenceList::with_capacity(room)
                                           : OccurrenceList());
        occurrences.neg.push_back(negative ? OccurrenceList::with_capacity(room)
                                           : OccurrenceList());
    }
}

// Fills every list in clause order, growing each as it fills up. Clauses of
// three literals, nearly all of them, take a straight run without a loop:
// fewer blocks to charge.
template <bool kAskAhead>
void fill_lists(Occurrences &occurrences, const velk::List<Clause> &working_clauses) {
    uint64_t num_clauses = working_clauses.size();
    for (uint64_t c = 0; c < num_clauses; ++c) {
        if (kAskAhead && c + 2 * kAhead < num_clauses)
            prefetch_records(occurrences, working_clauses[c + 2 * kAhead]);
        if (kAskAhead && c + kAhead < num_clauses)
            prefetch_slots(occurrences, working_clauses[c + kAhead]);
        const Clause &clause = working_clauses[c];
        if (clause.size() == 3) {
            const int32_t *literals = clause.data();
            occurrences_of(occurrences, literals[0]).push_back(c);
            occurrences_of(occurrences, literals[1]).push_back(c);
            occurrences_of(occurrences, literals[2]).push_back(c);
            continue;
        }
        for (int32_t literal : clause) occurrences_of(occurrences, literal).push_back(c);
    }
}

}  // namespace

Occurrences build_occurrences(const velk::List<Clause> &working_clauses, uint64_t num_variables) {
    Occurrences occurrences;
    occurrences.pos = velk::List<OccurrenceList>::with_capacity(num_variables);
    occurrences.neg = velk::List<OccurrenceList>::with_capacity(num_variables);
    OccurringLiterals occurring(occurrences.neg, num_variables);
    mark_occurring(occurring, working_clauses);
    reserve_marked(occurrences, occurring, num_variables,
                   working_clauses.size() / num_variables + 1);

    if (num_variables >= kFarApartVariables)
        fill_lists<true>(occurrences, working_clauses);
    else
        fill_lists<false>(occurrences, working_clauses);
    return occurrences;
}

}  // namespace velk_algorithms::satisfiability::sat_maximize
