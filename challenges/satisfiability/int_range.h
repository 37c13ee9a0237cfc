// IntRange: a reusable uniform distribution over the signed 32-bit integers
// low <= x < high, sampled from a FastRng by widening multiplication with
// rejection, so every value is exactly equally likely. Header-inline.
#pragma once

#include <cstdint>

#include "challenges/satisfiability/fast_rng.h"
#include "support/failure.h"

namespace velk_challenges::satisfiability {

class IntRange {
public:
    // The distribution over low..high-1. Raises an internal failure unless
    // low < high.
    static IntRange new_range(int32_t low, int32_t high, VELK_HERE_DEFAULTS) {
        if (low >= high) [[unlikely]]
            velk::raise_failure_at(
                "the lower bound of an integer range is not below its upper bound",
                velk::SourceLocation{file, line, column});
        uint32_t range = static_cast<uint32_t>(high) - static_cast<uint32_t>(low);
        // 2^32 mod range: the products whose low half lands in the top
        // `reject` values would over-represent some results.
        uint32_t reject = (0u - range) % range;
        return IntRange(low, range, UINT32_MAX - reject);
    }

    // One value in low..high-1; each attempt consumes one FastRng step.
    int32_t sample(FastRng &rng) const {
        for (;;) {
            uint64_t m = static_cast<uint64_t>(rng.next32()) * range_;
            if (static_cast<uint32_t>(m) <= zone_)
                return static_cast<int32_t>(static_cast<uint32_t>(low_) +
                                            static_cast<uint32_t>(m >> 32));
        }
    }

    int32_t low() const { return low_; }
    uint32_t range() const { return range_; }
    uint32_t zone() const { return zone_; }

private:
    IntRange(int32_t low, uint32_t range, uint32_t zone) : low_(low), range_(range), zone_(zone) {}

    int32_t low_;
    uint32_t range_;
    uint32_t zone_;
};

}  // namespace velk_challenges::satisfiability
