// Host-side generation and the DIMACS writer.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include "harness/allocation_control.h"
#include "host/campaigns/generate.h"
#include "host/formats/dimacs_writer.h"
#include "host/formats/out_of_memory.h"

namespace {

using velk::host::ChallengeValue;
using velk::host::generate_challenge;
using velk::host::Seed;
using velk::host::Track;

TEST(GenerateChallenge, CopiesTheGeneratedInstance) {
    Seed seed;
    for (int i = 0; i < 32; ++i) seed[i] = static_cast<uint8_t>(i + 1);
    ChallengeValue value = generate_challenge(seed, Track{999, 4267});
    EXPECT_EQ(value.seed, seed);
    EXPECT_EQ(value.num_variables, 999u);
    ASSERT_EQ(value.clauses.size(), 4262u);
    std::vector<std::vector<int32_t>> clauses = value.clauses;
    EXPECT_EQ(clauses.front(), (std::vector<int32_t>{-483, 457, 85}));
    EXPECT_EQ(clauses.back(), (std::vector<int32_t>{940, 753, -996}));
}

TEST(GenerateChallenge, RejectsUnbuildableTracks) {
    struct Case {
        Track track;
        const char *message;
    };
    // The first two rows sit just outside either end of the permitted range, 0 and 2147483647.
    const Case cases[] = {
        {{0, 4267},
         "track num_variables=0,clause_ratio_permille=4267: the variable count must lie in "
         "1..2147483646."},
        {{2147483647, 1},
         "track num_variables=2147483647,clause_ratio_permille=1: the variable count must lie "
         "in 1..2147483646."},
        // The generator would take the low 32 bits, 5: no count beyond the
        // largest is a small one in disguise.
        {{(1ULL << 60) + 5, 1000},
         "track num_variables=1152921504606846981,clause_ratio_permille=1000: the variable count "
         "must lie in 1..2147483646."},
    };
    for (const Case &c : cases) {
        // Keeps whatever a rejection prints out of the test log. GoogleTest allows one capture at
        // a time, so each round must end its own with GetCapturedStderr, even after a recorded
        // failure.
        testing::internal::CaptureStderr();
        try {
            generate_challenge(Seed{}, c.track);
            ADD_FAILURE() << "generated " << c.message;
        } catch (const std::invalid_argument &error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
        testing::internal::GetCapturedStderr();
    }
}

// The generator runs in velk's own process: tables the machine refuses are
// one failure, told once (by the OutOfMemory that velk prints), and leave
// velk running, for the first of the generator's requests and for a later one.
TEST(GenerateChallenge, ARefusedTableIsOneFailureToldOnce) {
    for (uint64_t refused : {1, 2, 5}) {
        SCOPED_TRACE(refused);
        testing::internal::CaptureStderr();
        velk::testing::refuse_allocation_number(refused);
        EXPECT_THROW(generate_challenge(Seed{}, Track{1000, 4267}), velk::host::OutOfMemory);
        velk::testing::refuse_allocation_number(0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    // And the next generation goes through.
    EXPECT_EQ(generate_challenge(Seed{}, Track{999, 4267}).clauses.size(), 4262u);
}

TEST(DimacsWriter, WritesSeedCommentHeaderAndClauses) {
    ChallengeValue value;
    // Byte 0 shows that the high digit comes first, and the small bytes after it show that leading
    // zeros are kept.
    for (int i = 0; i < 32; ++i) value.seed[i] = static_cast<uint8_t>(i == 0 ? 0xab : i);
    value.num_variables = 4;
    // The repeated -4 must be written twice: the writer does not tidy clauses.
    value.clauses = {{1, -2, 3}, {-4, -4, 2}};
    std::ostringstream out;
    velk::host::write_dimacs(out, value);
    EXPECT_EQ(out.str(),
              "c seed ab0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f\n"
              "p cnf 4 2\n"
              "1 -2 3 0\n"
              "-4 -4 2 0\n");
}

// With no clauses the seed comment and the header still appear, the header with a clause count of
// 0.
TEST(DimacsWriter, EmptyInstanceHasOnlyTheHeader) {
    ChallengeValue value;
    value.num_variables = 7;
    std::ostringstream out;
    velk::host::write_dimacs(out, value);
    EXPECT_EQ(out.str(), "c seed " + std::string(64, '0') + "\np cnf 7 0\n");
}

}  // namespace
