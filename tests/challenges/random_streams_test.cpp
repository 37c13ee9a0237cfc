// Known answers and draw accounting for the random streams: FastRng and its
// seedings, the ChaCha12 stream, IntRange, bernoulli, random_sign and the
// hasher keys.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "challenges/satisfiability/chacha12_stream.h"
#include "challenges/satisfiability/fast_rng.h"
#include "challenges/satisfiability/int_range.h"
#include "support/failure.h"
#include "velk-algorithms/src/seeded_hasher.h"

namespace {

using velk_challenges::satisfiability::bernoulli;
using velk_challenges::satisfiability::BernoulliOutcome;
using velk_challenges::satisfiability::ChaCha12Stream;
using velk_challenges::satisfiability::FastRng;
using velk_challenges::satisfiability::IntRange;
using velk_challenges::satisfiability::random_sign;

struct State {
    uint64_t s0, s1, s2, s3;
};

// EXPECT rather than ASSERT, so one run reports every word that differs, not just the first.
void expect_state(const FastRng &rng, const State &expected) {
    EXPECT_EQ(rng.state(0), expected.s0);
    EXPECT_EQ(rng.state(1), expected.s1);
    EXPECT_EQ(rng.state(2), expected.s2);
    EXPECT_EQ(rng.state(3), expected.s3);
}

bool same_state(const FastRng &a, const FastRng &b) {
    for (int i = 0; i < 4; ++i)
        if (a.state(i) != b.state(i)) return false;
    return true;
}

// How many steps separate `before` from `after` (checked up to `limit`).
int steps_between(FastRng before, const FastRng &after, int limit = 16) {
    // `before` is a copy, so stepping it leaves the caller's generator alone. Comparing ahead of
    // the first step lets an untouched generator count as 0, and the limit itself is still
    // checked.
    for (int steps = 0; steps <= limit; ++steps) {
        if (same_state(before, after)) return steps;
        before.next64();
    }
    // No expected count is negative, so a state not reached within the limit fails the caller's
    // comparison.
    return -1;
}

// Shared by two checks below, so the explicit SplitMix64 seeding and the all-zero byte seed are
// held to the same state.
constexpr State kSplitMixOfZero{0xe220a8397b1dcdafULL, 0x6e789e6aa1b965f4ULL, 0x06c45d188009454fULL,
                                0xf88bb8a8724c81ecULL};

TEST(FastRngSeeding, KnownStates) {
    expect_state(FastRng::from_u64(0), {0x45cdb581f973f2ecULL, 0xad6cad067346f087ULL,
                                        0x67e71733e3a3d0d0ULL, 0xfe7d8ad772ea9bf2ULL});
    expect_state(FastRng::from_u64_splitmix(0), kSplitMixOfZero);

    // All-zero bytes would be Xoshiro's fixed point; they select SplitMix64 of 0.
    uint8_t zero[32] = {};
    expect_state(FastRng::from_bytes(zero), kSplitMixOfZero);

    uint8_t counting[32];
    for (int i = 0; i < 32; ++i) counting[i] = static_cast<uint8_t>(i);
    // Each state word takes eight seed bytes, lowest byte first: bytes 00 to 07 become
    // 0x0706050403020100.
    expect_state(FastRng::from_bytes(counting), {0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL,
                                                 0x1716151413121110ULL, 0x1f1e1d1c1b1a1918ULL});
}

TEST(FastRngDraws, Next64KnownAnswersAndNext32IsTheUpperHalf) {
    FastRng rng = FastRng::from_u64(0);
    EXPECT_EQ(rng.next64(), 0x7283e4c96896188cULL);
    EXPECT_EQ(rng.next64(), 0x706b7f2de031bf37ULL);

    // Each next32 uses up a whole 64-bit step. The lower half of the first draw, 0x6896188c, is
    // dropped, and the second call returns the top of the second draw.
    FastRng halves = FastRng::from_u64(0);
    EXPECT_EQ(halves.next32(), 0x7283e4c9u);
    EXPECT_EQ(halves.next32(), 0x706b7f2du);
}

// Bytes from hexadecimal digits, byte 0 first.
std::vector<uint8_t> from_hex(const std::string &hex) {
    std::vector<uint8_t> bytes;
    // Writing the bound as i + 1 keeps an empty string from wrapping below zero, and leaves out an
    // odd last digit.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// The stream's words as little-endian bytes, as many as `count`.
std::vector<uint8_t> stream_bytes(ChaCha12Stream &stream, size_t count) {
    std::vector<uint8_t> bytes;
    // Whole words are appended, so the result is rounded up to a multiple of 4: a count of 5 would
    // give 8 bytes. The vectors below hold 112 and 128 bytes, so their sizes match exactly.
    while (bytes.size() < count) {
        uint32_t word = stream.next32();
        for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<uint8_t>(word >> (8 * b)));
    }
    return bytes;
}

// Published ChaCha12 keystreams (256-bit key, all-zero IV, 12 rounds) from
// J. Strombergson, "Test Vectors for the Stream Cipher ChaCha", IETF
// Internet-Draft draft-strombergson-chacha-test-vectors: TC1 (all-zero key)
// and TC2 (key byte 0 = 0x01, which pins down the key word byte order).
TEST(ChaCha12Stream, MatchesPublishedKeystreams) {
    struct Case {
        const char *name;
        std::string key_hex;
        std::string keystream_hex;
    };
    const Case cases[] = {
        {"TC1 all-zero key", std::string(64, '0'),
         "9bf49a6a0755f953811fce125f2683d50429c3bb49e074147e0089a52eae155f"
         "0564f879d27ae3c02ce82834acfa8c793a629f2ca0de6919610be82f411326be"
         "0bd58841203e74fe86fc71338ce0173dc628ebb719bdcbcc151585214cc089b4"
         "42258dcda14cf111c602b8971b8cc843"},
        {"TC2 single key bit", "01" + std::string(62, '0'),
         "12056e595d56b0f6eef090f0cd25a20949248c2790525d0f930218ff0b4ddd10"
         "a6002239d9a454e29e107a7d06fefdfef0210feba044f9f29b1772c960dc29c0"
         "0c7366c5cbc604240e665eb02a69372a7af979b26fbb78092ac7c4b88029a7c8"
         "54513bc217bbfc7d90432e308eba15afc65aeb48ef100d5601e6afba257117a9"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> key = from_hex(c.key_hex);
        uint8_t key_bytes[32];
        // Both key strings have 64 digits, so the vector holds the 32 bytes read here.
        for (int i = 0; i < 32; ++i) key_bytes[i] = key[i];
        ChaCha12Stream stream = ChaCha12Stream::from_bytes(key_bytes);
        std::vector<uint8_t> expected = from_hex(c.keystream_hex);
        EXPECT_EQ(stream_bytes(stream, expected.size()), expected);
    }
}

TEST(ChaCha12Stream, SeventeenthWordStartsBlockOne) {
    uint8_t zero[32] = {};
    ChaCha12Stream stream = ChaCha12Stream::from_bytes(zero);
    // Sixteen words of 4 bytes use up one 64-byte block, so the next word is the first of block 1.
    for (int i = 0; i < 16; ++i) stream.next32();
    // Bytes 0b d5 88 41 of the TC1 keystream above.
    EXPECT_EQ(stream.next32(), 0x4188d50bu);
}

// A direct single-block ChaCha12, written from the cipher's description
// independently of the stream, to check the words past the first refill,
// which no published vector covers.
std::vector<uint32_t> reference_block(const uint8_t (&key)[32], uint64_t block) {
    // The shifts used below are 16, 12, 8 and 7, so 32 - k also stays within 1 to 31 and neither
    // shift is undefined.
    auto rotl = [](uint32_t x, int k) { return (x << k) | (x >> (32 - k)); };
    // The initializer zeroes the words it does not name. Words 14 and 15 are not written again,
    // which gives the all-zero IV.
    uint32_t input[16] = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};
    for (int i = 0; i < 8; ++i) {
        input[4 + i] = 0;
        // Going from byte 3 down to byte 0 leaves byte 0 lowest: key bytes 01 02 03 04 make
        // 0x04030201.
        for (int b = 3; b >= 0; --b) input[4 + i] = (input[4 + i] << 8) | key[4 * i + b];
    }
    // The block number is a 64-bit counter, low word first.
    input[12] = static_cast<uint32_t>(block);
    input[13] = static_cast<uint32_t>(block >> 32);
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = input[i];
    // The first four rows mix the columns and the last four the diagonals. The diagonals work on
    // the columns' results, so the two groups cannot be swapped.
    const int quarters[8][4] = {{0, 4, 8, 12},  {1, 5, 9, 13},  {2, 6, 10, 14}, {3, 7, 11, 15},
                                {0, 5, 10, 15}, {1, 6, 11, 12}, {2, 7, 8, 13},  {3, 4, 9, 14}};
    // One pass over the table is two rounds, a column and a diagonal one, so 12 rounds take six
    // passes.
    for (int round = 0; round < 12; round += 2) {
        for (const auto &q : quarters) {
            // References, so that each step updates the block in place and the next step reads the
            // new value.
            uint32_t &a = x[q[0]], &b = x[q[1]], &c = x[q[2]], &d = x[q[3]];
            a += b;
            d = rotl(d ^ a, 16);
            c += d;
            b = rotl(b ^ c, 12);
            a += b;
            d = rotl(d ^ a, 8);
            c += d;
            b = rotl(b ^ c, 7);
        }
    }
    std::vector<uint32_t> out(16);
    // The untouched input is added back after the rounds, which is why the mixing runs on a copy.
    for (int i = 0; i < 16; ++i) out[i] = x[i] + input[i];
    return out;
}

TEST(ChaCha12Stream, ContinuesAcrossRefills) {
    uint8_t key[32];
    // The largest value is 7 * 31 + 3 = 220, so nothing wraps and all key bytes differ; a swapped
    // byte or word would show.
    for (int i = 0; i < 32; ++i) key[i] = static_cast<uint8_t>(7 * i + 3);
    ChaCha12Stream stream = ChaCha12Stream::from_bytes(key);
    // Blocks 0 to 11: three refills of four blocks each.
    for (uint64_t block = 0; block < 12; ++block) {
        std::vector<uint32_t> expected = reference_block(key, block);
        for (int word = 0; word < 16; ++word)
            ASSERT_EQ(stream.next32(), expected[word]) << "block " << block << " word " << word;
    }
}

// Ties the reference itself to the published keystream, so that agreement with it in the test
// above means something. Block 1 also checks that the counter enters the state.
TEST(ChaCha12Stream, ReferenceBlockAgreesWithPublishedVector) {
    uint8_t zero[32] = {};
    EXPECT_EQ(reference_block(zero, 0)[0], 0x6a9af49bu);
    EXPECT_EQ(reference_block(zero, 1)[0], 0x4188d50bu);
}

TEST(IntRange, DerivesRangeAndZone) {
    struct Case {
        int32_t low, high;
        uint32_t range, zone;
    };
    // The range is high - low as an unsigned 32-bit number, and the zone is UINT32_MAX less 2^32
    // mod range. For 1..11 the range is 10 and 2^32 mod 10 is 6, so 4294967290 low halves are
    // accepted, a multiple of 10. For INT32_MIN..1 the remainder is 0x7fffffff, leaving a zone of
    // 0x80000000.
    const Case cases[] = {
        {1, 2, 1, UINT32_MAX},
        {-5, 3, 8, UINT32_MAX},  // a power of two never rejects
        {1, 11, 10, UINT32_MAX - 6},
        {INT32_MIN, 1, 0x80000001u, 0x80000000u},
        {INT32_MIN, INT32_MAX, UINT32_MAX, UINT32_MAX - 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.low << ".." << c.high);
        IntRange range = IntRange::new_range(c.low, c.high);
        EXPECT_EQ(range.range(), c.range);
        EXPECT_EQ(range.zone(), c.zone);

        FastRng rng = FastRng::from_u64(17);
        int64_t lowest = INT64_MAX, highest = INT64_MIN;
        for (int i = 0; i < 2000; ++i) {
            int32_t x = range.sample(rng);
            ASSERT_GE(x, c.low);
            ASSERT_LT(x, c.high);
            lowest = std::min<int64_t>(lowest, x);
            highest = std::max<int64_t>(highest, x);
        }
        // 2000 samples are plenty to meet both ends of the ranges 1, 8 and 10, but cannot be
        // expected to hit the ends of the huge ones. The upper bound is exclusive, hence high - 1.
        if (c.range <= 16) {
            EXPECT_EQ(lowest, c.low);
            EXPECT_EQ(highest, c.high - 1);
        }
    }
}

// With one possible value the result is known beforehand, yet the draw must still be made:
// skipping it would shift every later draw from the same generator.
TEST(IntRange, SingleValueRangeTakesOneStepPerSample) {
    IntRange range = IntRange::new_range(1, 2);
    FastRng rng = FastRng::from_u64(5);
    for (int i = 0; i < 100; ++i) {
        // Copied anew for each sample, so the steps are counted one sample at a time.
        FastRng before = rng;
        EXPECT_EQ(range.sample(rng), 1);
        EXPECT_EQ(steps_between(before, rng), 1);
    }
}

TEST(IntRange, EmptyOrReversedBoundsFail) {
    // The last pair matters because INT32_MIN - INT32_MAX wraps to 1 in 32 bits: the bounds have
    // to be compared as signed numbers, not judged by their difference.
    const std::pair<int32_t, int32_t> cases[] = {{1, 1}, {2, 1}, {INT32_MAX, INT32_MIN}};
    for (auto [low, high] : cases) {
        // The failure writes its message to stderr as well as throwing. Each capture is read back
        // before the next iteration starts another.
        testing::internal::CaptureStderr();
        EXPECT_THROW(IntRange::new_range(low, high), velk::InternalFailure);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("lower bound"), std::string::npos)
            << low << ".." << high;
    }
}

TEST(IntRange, RejectedDrawCostsAnotherStep) {
    // Nearly half of all draws fall outside this range's zone.
    IntRange range = IntRange::new_range(INT32_MIN, 1);
    // The outer cast keeps the low half of the 64-bit product, which is the part compared with the
    // zone; the high half becomes the sample.
    auto accepted = [&](uint32_t v) {
        return static_cast<uint32_t>(static_cast<uint64_t>(v) * range.range()) <= range.zone();
    };
    uint64_t seed = 0;
    // Looks for a seed whose first draw is rejected and second accepted. Roughly one seed in four
    // qualifies, so the open-ended loop stops soon.
    for (;; ++seed) {
        FastRng probe = FastRng::from_u64(seed);
        uint32_t first = probe.next32();
        uint32_t second = probe.next32();
        if (!accepted(first) && accepted(second)) break;
    }
    FastRng probe = FastRng::from_u64(seed);
    probe.next32();
    uint32_t second = probe.next32();
    // The sum is made in unsigned arithmetic because the offset can reach 2^31, too large for
    // int32_t. A draw of 0xffffffff gives an offset of 2^31 and so the sample 0, the highest in
    // this range.
    int32_t expected = static_cast<int32_t>(
        static_cast<uint32_t>(INT32_MIN) +
        static_cast<uint32_t>((static_cast<uint64_t>(second) * range.range()) >> 32));

    FastRng rng = FastRng::from_u64(seed);
    FastRng before = rng;
    EXPECT_EQ(range.sample(rng), expected);
    EXPECT_EQ(steps_between(before, rng), 2);
}

TEST(Bernoulli, OutcomesAndSteps) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double p;
        BernoulliOutcome outcome;
        int steps;
    };
    // The step counts are part of the contract: p = 0 still spends a draw although the outcome is
    // certain, while p = 1 and invalid values, NaN included, leave the generator untouched.
    const Case cases[] = {
        {0.0, BernoulliOutcome::False, 1},
        {1.0, BernoulliOutcome::True, 0},
        {-0.1, BernoulliOutcome::InvalidProbability, 0},
        {1.5, BernoulliOutcome::InvalidProbability, 0},
        {nan, BernoulliOutcome::InvalidProbability, 0},
        {inf, BernoulliOutcome::InvalidProbability, 0},
        {-inf, BernoulliOutcome::InvalidProbability, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "p = " << c.p);
        FastRng rng = FastRng::from_u64(3);
        FastRng before = rng;
        EXPECT_EQ(bernoulli(rng, c.p), c.outcome);
        EXPECT_EQ(steps_between(before, rng), c.steps);
    }
}

TEST(Bernoulli, ThresholdIsTheIntegerPartOfPTimesTwoTo64) {
    // p = 0.5 accepts exactly the draws below 2^63; p just below 1 accepts
    // all but the draws at or above (1 - 2^-53) * 2^64.
    const std::pair<double, uint64_t> cases[] = {
        {0.5, 0x8000000000000000ULL},
        {std::nextafter(1.0, 0.0), 0xfffffffffffff800ULL},
    };
    for (auto [p, threshold] : cases) {
        FastRng rng = FastRng::from_u64(11);
        // The copy advances in lockstep with the tested generator, one next64 for each call. A
        // call that drew more or less than once would put the two out of step and spoil later
        // comparisons.
        FastRng copy = rng;
        for (int i = 0; i < 200; ++i) {
            bool expected = copy.next64() < threshold;
            ASSERT_EQ(bernoulli(rng, p),
                      expected ? BernoulliOutcome::True : BernoulliOutcome::False);
        }
    }
}

// Known answers worked out apart from this code, from the generators'
// definitions: the PCG32 expansion of 9, then Xoshiro256++ draws, bit 63
// set giving +1; one step a sign.
TEST(RandomSign, KnownSignsOfTheFirstDraws) {
    const std::string expected = "-+-----+-+++++-++----++-++--+-++--++--+-+--+---+++-+++-++---++++";
    FastRng rng = FastRng::from_u64(9);
    std::string signs;
    for (size_t i = 0; i < expected.size(); ++i) {
        int32_t sign = random_sign(rng);
        // Any value other than 1 or -1 is recorded as a question mark, which never occurs in the
        // expected string and so fails the comparison.
        signs += sign == 1 ? '+' : sign == -1 ? '-' : '?';
    }
    EXPECT_EQ(signs, expected);
}

// Keys worked out apart from this code, with pi's hexadecimal fraction
// computed afresh: big-endian seed words XOR its fifth to eighth words. The
// counting seed pins the byte order; all-ones bytes give the complements,
// which no other combination of seed and constant does.
TEST(SeededHasher, KnownKeys) {
    struct Case {
        const char *name;
        // A reference to the array keeps its length of 32 in the type. The rows refer to the local
        // arrays below, which must outlive them.
        uint8_t (&seed)[32];
        velk_algorithms::HasherKeys keys;
    };
    uint8_t counting[32], ones[32];
    for (int i = 0; i < 32; ++i) {
        counting[i] = static_cast<uint8_t>(i);
        ones[i] = 0xff;
    }
    // The first key of the all-ones row is the complement of the constant 0x452821e638d01377. XOR
    // with the counting seed's first word, 0x0001020304050607, gives 0x452923e53cd51570, the first
    // key of the other row.
    const Case cases[] = {
        {"bytes 0 to 31",
         counting,
         {0x452923e53cd51570ULL, 0xb65d6cc438e40263ULL, 0xd0bd3ba4dd6946caULL,
          0x279dcfaea95a1708ULL}},
        {"all ones",
         ones,
         {0xbad7de19c72fec88ULL, 0x41ab9930cb16f393ULL, 0x3f53d6483683af22ULL,
          0xc07b2a4a4ab8f6e8ULL}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        velk_algorithms::HasherKeys keys = velk_algorithms::seeded_hasher(c.seed);
        EXPECT_EQ(keys.k0, c.keys.k0);
        EXPECT_EQ(keys.k1, c.keys.k1);
        EXPECT_EQ(keys.k2, c.keys.k2);
        EXPECT_EQ(keys.k3, c.keys.k3);
    }
}

}  // namespace
