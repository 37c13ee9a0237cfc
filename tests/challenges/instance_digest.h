// A digest of a generated instance's clauses, computed alike by the probe
// module and the host test that compares with it.
#pragma once

#include <cstdint>

namespace velk::testing {

// FNV-1a over the clause count, then every clause's length and literals.
template <class Clauses>
uint64_t instance_digest(const Clauses &clauses) {
    uint64_t digest = 0xcbf29ce484222325ULL;
    auto mix = [&digest](uint64_t word) {
        for (int b = 0; b < 8; ++b) {
            digest ^= (word >> (8 * b)) & 0xff;
            digest *= 0x100000001b3ULL;
        }
    };
    mix(clauses.size());
    for (const auto &clause : clauses) {
        mix(clause.size());
        for (int32_t literal : clause) mix(static_cast<uint32_t>(literal));
    }
    return digest;
}

}  // namespace velk::testing
