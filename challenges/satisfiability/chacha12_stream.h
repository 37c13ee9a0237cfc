// ChaCha12Stream: the ChaCha keystream with 12 rounds, nonce 0 and block
// counter from 0, handed out as consecutive little-endian 32-bit words. The
// generator keys one with the challenge seed to derive its FastRng seed.
//
// Four blocks are computed per refill, so the refill cost is amortised over
// 64 words; the sequence of words does not depend on the buffering.
// Header-inline and allocation-free.
#pragma once

#include <cstdint>

namespace velk_challenges::satisfiability {

class ChaCha12Stream {
public:
    static constexpr int kBlockWords = 16;
    static constexpr int kBufferBlocks = 4;
    static constexpr int kBufferWords = kBlockWords * kBufferBlocks;

    // Key word i is the little-endian word in key bytes 4i..4i+3. The buffer
    // starts used up, so the first draw computes blocks 0 to 3.
    static ChaCha12Stream from_bytes(const uint8_t (&key)[32]) {
        ChaCha12Stream stream;
        for (int i = 0; i < 8; ++i)
            stream.key_[i] = static_cast<uint32_t>(key[4 * i]) |
                             static_cast<uint32_t>(key[4 * i + 1]) << 8 |
                             static_cast<uint32_t>(key[4 * i + 2]) << 16 |
                             static_cast<uint32_t>(key[4 * i + 3]) << 24;
        return stream;
    }

    // The next keystream word.
    uint32_t next32() {
        if (index_ == kBufferWords) refill();
        return buffer_[index_++];
    }

private:
    ChaCha12Stream() = default;

    static uint32_t rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

    // The quarter round and the initial block are laid out as they are
    // usually written: a line a step, the block's words by row.
    // clang-format off
    static void quarter_round(uint32_t *x, int a, int b, int c, int d) {
        x[a] += x[b]; x[d] ^= x[a]; x[d] = rotl(x[d], 16);
        x[c] += x[d]; x[b] ^= x[c]; x[b] = rotl(x[b], 12);
        x[a] += x[b]; x[d] ^= x[a]; x[d] = rotl(x[d], 8);
        x[c] += x[d]; x[b] ^= x[c]; x[b] = rotl(x[b], 7);
    }

    // Writes the 16 output words of block `n` to `out`.
    void compute_block(uint64_t n, uint32_t *out) const {
        uint32_t initial[kBlockWords] = {
            0x61707865, 0x3320646e, 0x79622d32, 0x6b206574,
            key_[0], key_[1], key_[2], key_[3], key_[4], key_[5], key_[6], key_[7],
            static_cast<uint32_t>(n), static_cast<uint32_t>(n >> 32),
            // The nonce, always 0.
            0, 0,
        };
        uint32_t x[kBlockWords];
        // clang-format on
        for (int j = 0; j < kBlockWords; ++j) x[j] = initial[j];
        for (int round = 0; round < 6; ++round) {
            quarter_round(x, 0, 4, 8, 12);
            quarter_round(x, 1, 5, 9, 13);
            quarter_round(x, 2, 6, 10, 14);
            quarter_round(x, 3, 7, 11, 15);
            quarter_round(x, 0, 5, 10, 15);
            quarter_round(x, 1, 6, 11, 12);
            quarter_round(x, 2, 7, 8, 13);
            quarter_round(x, 3, 4, 9, 14);
        }
        for (int j = 0; j < kBlockWords; ++j) out[j] = x[j] + initial[j];
    }

    void refill() {
        for (int b = 0; b < kBufferBlocks; ++b)
            compute_block(counter_ + b, buffer_ + kBlockWords * b);
        counter_ += kBufferBlocks;
        index_ = 0;
    }

    uint32_t key_[8] = {};
    uint64_t counter_ = 0;
    uint32_t buffer_[kBufferWords] = {};
    int index_ = kBufferWords;
};

}  // namespace velk_challenges::satisfiability
