#include "occurrences.h"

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

void prefetch_records(Occurrences &occurrences, const Clause &clause) {
    for (int32_t literal : clause) __builtin_prefetch(&occurrences_of(occurrences, literal));
}

// The slot each literal's next index goes to (its list's record having been
// asked for earlier). A list that grows before then only wastes the fetch.
void prefetch_slots(Occurrences &occurrences, const Clause &clause) {
    for (int32_t literal : clause) {
        const OccurrenceList &list = occurrences_of(occurrences, literal);
        __builtin_prefetch(list.data() + list.size(), 1);
    }
}

__attribute__((always_inline)) void reserve_list(OccurrenceList &list, uint64_t room) {
    if (list.capacity() == 0) list = OccurrenceList::with_capacity(room);
}

// Reserves, then fills, every list. Reserving in a pass of its own, in
// literal order, fixes the order in which the lists obtain their storage.
// Clauses of three literals, nearly all of them, take a straight run
// without a loop: fewer blocks to charge.
template <bool kAskAhead>
void fill_lists(Occurrences &occurrences, const velk::List<Clause> &working_clauses,
                uint64_t room) {
    uint64_t num_clauses = working_clauses.size();
    for (uint64_t c = 0; c < num_clauses; ++c) {
        if (kAskAhead && c + kAhead < num_clauses)
            prefetch_records(occurrences, working_clauses[c + kAhead]);
        const Clause &clause = working_clauses[c];
        if (clause.size() == 3) {
            const int32_t *literals = clause.data();
            reserve_list(occurrences_of(occurrences, literals[0]), room);
            reserve_list(occurrences_of(occurrences, literals[1]), room);
            reserve_list(occurrences_of(occurrences, literals[2]), room);
            continue;
        }
        for (int32_t literal : clause) reserve_list(occurrences_of(occurrences, literal), room);
    }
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
    for (uint64_t v = 0; v < num_variables; ++v) occurrences.pos.push_back(OccurrenceList());
    occurrences.neg = velk::List<OccurrenceList>::with_capacity(num_variables);
    for (uint64_t v = 0; v < num_variables; ++v) occurrences.neg.push_back(OccurrenceList());

    uint64_t room = working_clauses.size() / num_variables + 1;
    if (num_variables >= kFarApartVariables)
        fill_lists<true>(occurrences, working_clauses, room);
    else
        fill_lists<false>(occurrences, working_clauses, room);
    return occurrences;
}

}  // namespace velk_algorithms::satisfiability::sat_maximize
