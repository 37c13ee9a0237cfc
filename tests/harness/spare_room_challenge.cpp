#include "harness/spare_room_challenge.h"

namespace velk::testing {

SpareRoomChallenge::SpareRoomChallenge(const host::ChallengeValue &value, uint64_t spare) {
    literal_storage_ = value.clauses;
    uint64_t capacity = value.clauses.size() + spare;
    clause_records_.reserve(capacity);
    for (std::vector<int32_t> &storage : literal_storage_) {
        uint64_t length = storage.size();
        storage.resize(length + spare, 0);
        // An empty list's address is its element alignment, never read.
        int32_t *address =
            storage.empty() ? reinterpret_cast<int32_t *>(alignof(int32_t)) : storage.data();
        clause_records_.push_back(VelkLiteralList{storage.size(), address, length});
    }
    clause_records_.resize(capacity,
                           VelkLiteralList{0, reinterpret_cast<int32_t *>(alignof(int32_t)), 0});
    record_.clauses =
        VelkClauseList{capacity,
                       capacity == 0 ? reinterpret_cast<VelkLiteralList *>(alignof(VelkLiteralList))
                                     : clause_records_.data(),
                       value.clauses.size()};
    for (size_t i = 0; i < 32; ++i) record_.seed[i] = value.seed[i];
    record_.num_variables = value.num_variables;
}

}  // namespace velk::testing
