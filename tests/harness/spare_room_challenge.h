// A challenge's boundary form with unused room past every list's length, for
// tests of readers that must stop at the length.
#pragma once

#include <velk/boundary.h>

#include <cstdint>
#include <vector>

#include "host/formats/challenge_value.h"

namespace velk::testing {

class SpareRoomChallenge {
public:
    // Every list (the clause list and each clause) gets `spare` more
    // capacity than its length, zero-filled.
    SpareRoomChallenge(const host::ChallengeValue &value, uint64_t spare);
    SpareRoomChallenge(const SpareRoomChallenge &) = delete;
    SpareRoomChallenge &operator=(const SpareRoomChallenge &) = delete;

    const VelkChallenge *get() const { return &record_; }

private:
    std::vector<std::vector<int32_t>> literal_storage_;
    std::vector<VelkLiteralList> clause_records_;
    VelkChallenge record_{};
};

}  // namespace velk::testing
