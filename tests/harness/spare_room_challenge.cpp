/*
 * Copies a challenge's clauses, grows each copy with zeros past its length, and builds the record
 * that get() returns over these members.
 */
#include "harness/spare_room_challenge.h"

namespace velk::testing {

SpareRoomChallenge::SpareRoomChallenge(const host::ChallengeValue &value, uint64_t spare)
    : literal_storage_(value.clauses) {
    clause_records_.reserve(literal_storage_.size() + spare);
    for (std::vector<int32_t> &storage : literal_storage_) {
        // Read before the resize: 3 literals with 2 spare give 5 slots but length 3.
        uint64_t length = storage.size();
        storage.resize(length + spare, 0);
        clause_records_.push_back(host::literal_list_record(storage, length));
    }
    clause_records_.resize(literal_storage_.size() + spare,
                           VelkLiteralList{0, reinterpret_cast<int32_t *>(alignof(int32_t)), 0});
    record_ = host::challenge_record(value, clause_records_);
}

}  // namespace velk::testing
