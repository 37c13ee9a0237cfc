// The instance generator: known instances, clause counts, storage shape,
// variable ranges and its failures.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "challenges/satisfiability/chacha12_stream.h"
#include "challenges/satisfiability/challenge.h"
#include "harness/allocation_control.h"
#include "host/run/allocator.h"
#include "support/failure.h"

namespace {

using velk_challenges::satisfiability::ChaCha12Stream;
using velk_challenges::satisfiability::Challenge;
using velk_challenges::satisfiability::Clause;
using velk_challenges::satisfiability::Track;

// The zero initializer matters: zero_seed returns a default Seed32 and expects 32 zero bytes.
struct Seed32 {
    uint8_t bytes[32] = {};
};

Seed32 zero_seed() { return {}; }

// Byte i holds i + 1.
Seed32 counting_seed() {
    Seed32 seed;
    for (int i = 0; i < 32; ++i) seed.bytes[i] = static_cast<uint8_t>(i + 1);
    return seed;
}

// Copies the clause into a vector, which gtest can compare with == and print when an expectation
// fails.
std::vector<int32_t> literals(const Clause &clause) {
    return std::vector<int32_t>(clause.begin(), clause.end());
}

// `ratio` is clauses per thousand variables, so 4267 asks for 4.267 clauses per variable.
Challenge generate(const Seed32 &seed, uint64_t num_variables, uint32_t ratio) {
    return Challenge::generate_instance(seed.bytes, Track{num_variables, ratio});
}

TEST(GenerateInstance, FastRngSeedIsTheLowBytesOfTheSeedStream) {
    ChaCha12Stream stream = ChaCha12Stream::from_bytes(zero_seed().bytes);
    std::string hex;
    // Each output byte takes a whole 32-bit word and keeps its low 8 bits, so the 32 bytes use up
    // 32 words of the stream. Reading 32 consecutive bytes would give a different seed.
    for (int i = 0; i < 32; ++i) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", stream.next32() & 0xff);
        hex += digits;
    }
    EXPECT_EQ(hex, "9b07815f04497e2e05d22cac3aa061410b20868cc619154c42a1c61be9902717");
}

TEST(GenerateInstance, KnownInstances) {
    // `first` pins the opening clauses and `last` the final one, so a change in how many draws a
    // clause takes shows up even when the start still matches. The zero-seed row also shows that a
    // variable may repeat within a clause, as in {10, 10, 9}.
    struct Case {
        const char *name;
        Seed32 seed;
        uint64_t num_variables;
        uint64_t num_clauses;
        std::vector<std::vector<int32_t>> first;
        std::vector<int32_t> last;
    };
    const Case cases[] = {
        {"zero seed", zero_seed(), 10, 42, {{2, -8, -9}, {10, 10, 9}, {3, 10, -2}}, {-4, -4, 2}},
        {"counting seed", counting_seed(), 999, 4262, {{-483, 457, 85}}, {940, 753, -996}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Challenge challenge = generate(c.seed, c.num_variables, 4267);
        // Fatal on a mismatch, because the indexing below, up to num_clauses - 1, relies on this
        // count.
        ASSERT_EQ(challenge.clauses.size(), c.num_clauses);
        for (size_t i = 0; i < c.first.size(); ++i)
            EXPECT_EQ(literals(challenge.clauses[i]), c.first[i]) << "clause " << i;
        EXPECT_EQ(literals(challenge.clauses[c.num_clauses - 1]), c.last);
        EXPECT_EQ(challenge.num_variables, c.num_variables);
        EXPECT_EQ(0, std::memcmp(challenge.seed, c.seed.bytes, 32));
    }
}

TEST(GenerateInstance, StorageShapeAndAllocations) {
    // The count read after generation must cover that call alone, so this comes directly before
    // it; with 0, every request has to succeed.
    velk::testing::refuse_allocation_number(0);
    Challenge challenge = generate(counting_seed(), 999, 4267);
    // The two tables, the clause list, then one literal list per clause:
    // nothing is ever grown.
    EXPECT_EQ(velk::testing::allocation_requests(), 4262u + 3u);
    // An exact capacity shows that the room was reserved up front: growth by doubling from 4 would
    // pass 4096 and stop at 8192.
    EXPECT_EQ(challenge.clauses.capacity(), 4262u);
    for (const Clause &clause : challenge.clauses) {
        ASSERT_EQ(clause.size(), 3u);
        // A list filled from empty by push_back would have room for 4, the minimum of the growth
        // rule; 3 means exact room was requested.
        ASSERT_EQ(clause.capacity(), 3u);
        // Zero is excluded because a literal's sign carries its negation, and 0 has no sign.
        for (int32_t literal : clause) ASSERT_TRUE(literal != 0 && std::abs(literal) <= 999);
    }
}

TEST(GenerateInstance, ClauseCountIsTheFlooredRatio) {
    struct Case {
        uint64_t num_variables;
        uint32_t ratio;
        uint64_t num_clauses;
    };
    // The count is variables * ratio / 1000, rounded down: 999 * 4267 / 1000 = 4262.7 gives 4262.
    // The last two rows sit around one clause: 234 * 4 = 936 gives 0, while 250 * 4 = 1000 gives
    // exactly 1.
    const Case cases[] = {
        {1000, 4267, 4267}, {999, 4267, 4262}, {10, 4267, 42},
        {1000, 0, 0},       {234, 4, 0},       {250, 4, 1},
    };
    for (const Case &c : cases) {
        Challenge challenge = generate(zero_seed(), c.num_variables, c.ratio);
        EXPECT_EQ(challenge.clauses.size(), c.num_clauses)
            << c.num_variables << " variables at " << c.ratio << " per mille";
    }
}

TEST(GenerateInstance, NoClausesOwnNoStorage) {
    velk::testing::refuse_allocation_number(0);
    Challenge challenge = generate(zero_seed(), 1000, 0);
    // Zero requests means that the two tables are not obtained either when there are no clauses to
    // fill.
    EXPECT_EQ(velk::testing::allocation_requests(), 0u);
    EXPECT_EQ(challenge.clauses.size(), 0u);
    EXPECT_EQ(challenge.clauses.capacity(), 0u);
    // An empty list's address is its element alignment, 8 here, rather than null.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(challenge.clauses.data()), 8u);
    EXPECT_EQ(challenge.num_variables, 1000u);
}

TEST(GenerateInstance, VariablesComeFromTheLowThirtyTwoBits) {
    struct Case {
        uint64_t num_variables;
        uint32_t ratio;
        uint64_t num_clauses;
        int32_t max_variable;
    };
    // In the second row, (2^32 + 5) * 1 / 1000 gives 4294967 clauses; counting from the low half,
    // 5, would give none.
    const Case cases[] = {
        {1, 3000, 3, 1},
        // The clause count uses all 64 bits, the variables only the low 32.
        {(1ULL << 32) + 5, 1, 4294967, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.num_variables);
        Challenge challenge = generate(counting_seed(), c.num_variables, c.ratio);
        EXPECT_EQ(challenge.num_variables, c.num_variables);
        ASSERT_EQ(challenge.clauses.size(), c.num_clauses);
        // The bound alone would also pass if the largest variable were never drawn, so the test
        // requires it to appear, which catches a range that is one too short.
        bool seen_max = false;
        for (const Clause &clause : challenge.clauses)
            for (int32_t literal : clause) {
                ASSERT_TRUE(literal != 0 && std::abs(literal) <= c.max_variable) << literal;
                seen_max = seen_max || std::abs(literal) == c.max_variable;
            }
        EXPECT_TRUE(seen_max);
    }
}

TEST(GenerateInstance, SameInputsSameInstance) {
    Challenge a = generate(counting_seed(), 500, 4267);
    Challenge b = generate(counting_seed(), 500, 4267);
    Seed32 other = counting_seed();
    // Flips one bit of the last byte, 32 to 33, so a generator that ignored the end of the seed
    // would fail the final check.
    other.bytes[31] ^= 1;
    Challenge c = generate(other, 500, 4267);
    ASSERT_EQ(a.clauses.size(), b.clauses.size());
    // The count does not depend on the seed, so both lists have 2133 clauses and can share one
    // index.
    ASSERT_EQ(a.clauses.size(), c.clauses.size());
    bool differs = false;
    for (size_t i = 0; i < a.clauses.size(); ++i) {
        ASSERT_EQ(literals(a.clauses[i]), literals(b.clauses[i])) << "clause " << i;
        differs = differs || literals(a.clauses[i]) != literals(c.clauses[i]);
    }
    EXPECT_TRUE(differs);
}

TEST(GenerateInstance, Failures) {
    struct Case {
        const char *name;
        uint64_t num_variables;
        uint32_t ratio;
        const char *message;
    };
    // The range rows fail through the low half read as a signed 32-bit number V: 0xFFFFFFFF
    // becomes -1. A count of 2^60 passes the shape check, but at 8 or more bytes per clause it
    // exceeds max_request. The two rounding rows work because doubles between 2^61 and 2^62 are
    // 512 apart, so a computed count can land on the other side of the limit.
    const Case cases[] = {
        {"no variables", 0, 4267, "lower bound"},
        {"V + 1 wraps", 2147483647, 4267, "lower bound"},
        {"low 32 bits zero", 1ULL << 32, 4267, "lower bound"},
        {"low 32 bits negative", 0xFFFFFFFFULL, 4267, "lower bound"},
        // The variable range is checked before the clause count.
        {"bad range and huge count", 0xFFFFFFFF00000000ULL, UINT32_MAX, "lower bound"},
        {"saturated count", 0xFFFFFFFF00000005ULL, UINT32_MAX, "table shape is too large"},
        {"count of 2^62", (1ULL << 62) + 5, 1000, "table shape is too large"},
        {"count of 2^60", (1ULL << 60) + 5, 1000, "capacity overflow"},
        // Near the shape limit the double-precision count decides: here the
        // exact quotient is within the limit but the rounded one is not...
        {"rounded above the limit", 3068320704209838848ULL, 1002, "table shape is too large"},
        // ...and here the exact quotient is above it but the rounded one is not.
        {"rounded below the limit", 3065261560935452247ULL, 1003, "capacity overflow"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        // Every case throws the same type, so only the captured report tells which check fired.
        // The expectation is non-fatal so that the capture started above is always ended before
        // the next case.
        EXPECT_THROW(generate(zero_seed(), c.num_variables, c.ratio), velk::InternalFailure);
        std::string report = testing::internal::GetCapturedStderr();
        EXPECT_NE(report.find(c.message), std::string::npos) << report;
    }
}

}  // namespace
