#include "occurrences.h"

namespace velk_algorithms::satisfiability::sat_maximize {

Occurrences build_occurrences(const velk::List<Clause> &working_clauses, uint64_t num_variables) {
    Occurrences occurrences;
    occurrences.pos = velk::List<OccurrenceList>::with_capacity(num_variables);
    for (uint64_t v = 0; v < num_variables; ++v) occurrences.pos.push_back(OccurrenceList());
    occurrences.neg = velk::List<OccurrenceList>::with_capacity(num_variables);
    for (uint64_t v = 0; v < num_variables; ++v) occurrences.neg.push_back(OccurrenceList());

    // Reserving in a pass of its own, in literal order, fixes the order in
    // which the lists obtain their storage.
    uint64_t room = working_clauses.size() / num_variables + 1;
    for (const Clause &clause : working_clauses)
        for (int32_t literal : clause) {
            OccurrenceList &list = occurrences_of(occurrences, literal);
            if (list.capacity() == 0) list = OccurrenceList::with_capacity(room);
        }

    for (uint64_t c = 0; c < working_clauses.size(); ++c)
        for (int32_t literal : working_clauses[c])
            occurrences_of(occurrences, literal).push_back(c);
    return occurrences;
}

}  // namespace velk_algorithms::satisfiability::sat_maximize
