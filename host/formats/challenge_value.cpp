/*
 * Lays a challenge out as the records a module reads, and tests assignments against its clauses.
 * The records hold addresses into the host's vectors rather than copies, so those vectors must
 * neither be resized nor destroyed while a record is in use. The assignment checks work on the
 * host's own values and need no records.
 */
#include "host/formats/challenge_value.h"

#include <cstdlib>

namespace velk::host {

// The caller keeps `length` within storage.size(); it is passed on as given.
VelkLiteralList literal_list_record(const std::vector<int32_t> &storage, uint64_t length) {
    // An empty list's address is its element alignment, never read.
    int32_t *address = storage.empty() ? reinterpret_cast<int32_t *>(alignof(int32_t))
                                       : const_cast<int32_t *>(storage.data());
    return VelkLiteralList{storage.size(), address, length};
}

VelkChallenge challenge_record(const ChallengeValue &value,
                               std::vector<VelkLiteralList> &clause_records) {
    VelkChallenge record{};
    record.clauses = VelkClauseList{
        clause_records.size(),
        clause_records.empty() ? reinterpret_cast<VelkLiteralList *>(alignof(VelkLiteralList))
                               : clause_records.data(),
        value.clauses.size()};
    for (size_t i = 0; i < 32; ++i) record.seed[i] = value.seed[i];
    record.num_variables = value.num_variables;
    return record;
}

BoundaryChallenge::BoundaryChallenge(const ChallengeValue &value) {
    clause_records_.reserve(value.clauses.size());
    for (const std::vector<int32_t> &clause : value.clauses)
        clause_records_.push_back(literal_list_record(clause, clause.size()));
    // Taken only after the last push_back, because the record stores the address of
    // clause_records_'s elements.
    record_ = challenge_record(value, clause_records_);
}

int64_t first_unsatisfied_clause(const ChallengeValue &challenge,
                                 const std::vector<uint8_t> &variables) {
    for (size_t c = 0; c < challenge.clauses.size(); ++c) {
        bool satisfied = false;
        for (int32_t literal : challenge.clauses[c]) {
            // Widened first, so that INT32_MIN has an absolute value.
            uint64_t variable = static_cast<uint64_t>(std::llabs(static_cast<long long>(literal)));
            if (variable == 0 || variable > variables.size()) continue;
            bool value = variables[variable - 1] != 0;
            // A positive literal needs a nonzero byte and a negative one a zero byte: -2 holds
            // when variables[1] is 0.
            if (value == (literal > 0)) {
                satisfied = true;
                break;
            }
        }
        // An empty clause has no literal to satisfy it, so it always ends the search here.
        if (!satisfied) return static_cast<int64_t>(c);
    }
    return -1;
}

bool satisfies(const ChallengeValue &challenge, const std::vector<uint8_t> &variables) {
    return variables.size() == challenge.num_variables &&
           first_unsatisfied_clause(challenge, variables) < 0;
}

}  // namespace velk::host
