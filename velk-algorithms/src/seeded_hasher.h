// seeded_hasher: four hasher keys derived from a 32-byte seed. Header-inline.
#pragma once

#include <cstdint>

namespace velk_algorithms {

struct HasherKeys {
    uint64_t k0;
    uint64_t k1;
    uint64_t k2;
    uint64_t k3;
};

// Key i is the big-endian word in seed bytes 8i..8i+7 XOR Pi, the Pi being
// the fifth to eighth 64-bit words of the hexadecimal fraction of pi.
inline HasherKeys seeded_hasher(const uint8_t (&seed)[32]) {
    constexpr uint64_t kPi[4] = {0x452821e638d01377ULL, 0xbe5466cf34e90c6cULL,
                                 0xc0ac29b7c97c50ddULL, 0x3f84d5b5b5470917ULL};
    uint64_t keys[4];
    for (int i = 0; i < 4; ++i) {
        uint64_t word = 0;
        for (int b = 0; b < 8; ++b) word = (word << 8) | seed[8 * i + b];
        keys[i] = word ^ kPi[i];
    }
    return HasherKeys{keys[0], keys[1], keys[2], keys[3]};
}

}  // namespace velk_algorithms
