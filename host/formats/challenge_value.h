// Host-side challenge values and their boundary layout.
#pragma once

#include <velk/boundary.h>

#include <array>
#include <cstdint>
#include <vector>

namespace velk::host {

using Seed = std::array<uint8_t, 32>;

// The most variables a challenge may have, whatever its form: literals are
// signed 32-bit integers, and the generator's variable count must leave room
// for one more.
inline constexpr uint64_t kMaxVariables = 2147483646;

// A challenge as the host holds it: plain values, no boundary storage.
struct ChallengeValue {
    Seed seed{};
    uint64_t num_variables = 0;
    std::vector<std::vector<int32_t>> clauses;

    bool operator==(const ChallengeValue &) const = default;
};

// The boundary record of one clause held in `storage`, whose first `length`
// literals are the clause; the capacity is the storage's size. A module
// only reads a challenge, so the record may point into const storage.
VelkLiteralList literal_list_record(const std::vector<int32_t> &storage, uint64_t length);

// The boundary record of `value`'s seed and variable count with its clauses
// in `clause_records`, whose first value.clauses.size() records are the
// clauses; the capacity is the records' count.
VelkChallenge challenge_record(const ChallengeValue &value,
                               std::vector<VelkLiteralList> &clause_records);

// The boundary form of a ChallengeValue: its clause records point into the
// value's own clauses, which must outlive it; every list's capacity is its
// length.
class BoundaryChallenge {
public:
    explicit BoundaryChallenge(const ChallengeValue &value);
    BoundaryChallenge(const BoundaryChallenge &) = delete;
    BoundaryChallenge &operator=(const BoundaryChallenge &) = delete;

    const VelkChallenge *get() const { return &record_; }

private:
    std::vector<VelkLiteralList> clause_records_;
    VelkChallenge record_{};
};

// True when every clause has a literal that `variables` (one 0/1 byte per
// variable) makes true. Literals outside 1..n count as false.
bool satisfies(const ChallengeValue &challenge, const std::vector<uint8_t> &variables);

// Index of the first clause that `variables` leaves unsatisfied, or -1.
int64_t first_unsatisfied_clause(const ChallengeValue &challenge,
                                 const std::vector<uint8_t> &variables);

}  // namespace velk::host
