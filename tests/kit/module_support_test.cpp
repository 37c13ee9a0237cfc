/*
 * Holds the C functions of the module kit to the behaviour of their C++ counterparts and of the
 * host's allocator. Random draws are compared step by step with the C++ generator, hyperparameters
 * are read out of a parsed JSON object, and storage calls are checked against the allocator's own
 * counters. A refusal inside a C function reaches the tests as a velk::InternalFailure exception,
 * which they expect or catch.
 */
#include <velk/module.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "challenges/satisfiability/fast_rng.h"
#include "challenges/satisfiability/int_range.h"
#include "harness/allocation_control.h"
#include "host/run/allocator.h"
#include "support/failure.h"
#include "support/json/json_reader.h"

namespace {

using velk_challenges::satisfiability::FastRng;
using velk_challenges::satisfiability::IntRange;

// A C module draws exactly what a C++ one draws from the same seed.
TEST(ModuleKitStreamsTest, MatchTheModelsStreams) {
    uint8_t seed[32] = {};
    // Gives 1, 8, 15 and so on up to 218 at i = 31, so all bytes differ and none wraps.
    for (int i = 0; i < 32; ++i) seed[i] = static_cast<uint8_t>(7 * i + 1);
    const uint8_t zero[32] = {};
    struct Case {
        VelkFastRng c;
        FastRng cxx;
    } cases[] = {
        {velk_fast_rng_from_bytes(seed), FastRng::from_bytes(seed)},
        {velk_fast_rng_from_bytes(zero), FastRng::from_bytes(zero)},
        {velk_fast_rng_from_u64(12345), FastRng::from_u64(12345)},
    };
    // Taken by reference because each draw advances the generator's state. The four kinds of draw
    // share one generator on each side, so a function that consumed more or less of the stream
    // than its counterpart would also upset the draws after it.
    for (Case &each : cases) {
        VelkIntRange c_range = velk_int_range(-3, 1000);
        IntRange cxx_range = IntRange::new_range(-3, 1000);
        for (int step = 0; step < 200; ++step) {
            ASSERT_EQ(velk_fast_rng_next64(&each.c), each.cxx.next64());
            ASSERT_EQ(velk_fast_rng_next32(&each.c), each.cxx.next32());
            ASSERT_EQ(velk_int_range_sample(&c_range, &each.c), cxx_range.sample(each.cxx));
            ASSERT_EQ(velk_fast_rng_bernoulli(&each.c, 0.3) == 1,
                      velk_challenges::satisfiability::bernoulli(each.cxx, 0.3) ==
                          velk_challenges::satisfiability::BernoulliOutcome::True);
        }
    }
}

TEST(ModuleKitStreamsTest, RefuseWhatTheModelRefuses) {
    VelkFastRng rng = velk_fast_rng_from_u64(1);
    EXPECT_THROW(velk_int_range(5, 5), velk::InternalFailure);
    EXPECT_THROW(velk_fast_rng_bernoulli(&rng, 1.5), velk::InternalFailure);
    // The upper end of the probability range is accepted: 1.0 yields 1, where 1.5 above raises.
    EXPECT_EQ(velk_fast_rng_bernoulli(&rng, 1.0), 1);
}

// The hyperparameter `key` of `text` read as a number and as an integer:
// nullopt when absent, "failure" when raised.
struct Lookup {
    std::optional<double> number;
    std::optional<int64_t> integer;
    bool number_failed = false;
    bool integer_failed = false;
};

Lookup look_up(const char *text, const char *key) {
    velk::json::Object map;
    velk::json::ReadError error;
    EXPECT_TRUE(velk::json::read_object(text, map, error)) << text;
    // The C functions take the map as an opaque handle, which here is the address of the parsed
    // object itself, so map has to outlive both reads.
    const auto *hyperparameters = reinterpret_cast<const VelkHyperparameters *>(&map);
    Lookup found;
    // Each read has its own try block, so a raise from the number read still lets the integer read
    // run. A zero return means the key is absent and leaves the optional empty.
    try {
        double value = 0;
        if (velk_module_number(hyperparameters, key, &value)) found.number = value;
    } catch (const velk::InternalFailure &) {
        found.number_failed = true;
    }
    try {
        int64_t value = 0;
        if (velk_module_integer(hyperparameters, key, &value)) found.integer = value;
    } catch (const velk::InternalFailure &) {
        found.integer_failed = true;
    }
    return found;
}

TEST(ModuleKitHyperparametersTest, ReadNumbersWholeOrRaise) {
    // The integer read goes by how the number is written: 1e3 is whole but raises, while 1000000
    // is accepted. INT64_MAX is the last integer taken; one more raises there yet still reads as a
    // double. A string or null raises in both reads, whereas a missing key raises in neither.
    struct Case {
        const char *text;
        std::optional<double> number;
        std::optional<int64_t> integer;
        bool number_failed, integer_failed;
    } cases[] = {
        {R"({"k": 0.25})", 0.25, std::nullopt, false, true},
        {R"({"k": 1000000})", 1e6, 1000000, false, false},
        {R"({"k": -7})", -7, -7, false, false},
        {R"({"k": 1e3})", 1000, std::nullopt, false, true},
        {R"({"k": 9223372036854775807})", 9223372036854775807.0, INT64_MAX, false, false},
        {R"({"k": 9223372036854775808})", 9223372036854775808.0, std::nullopt, false, true},
        {R"({"k": "0.5"})", std::nullopt, std::nullopt, true, true},
        {R"({"k": null})", std::nullopt, std::nullopt, true, true},
        {R"({"other": 1})", std::nullopt, std::nullopt, false, false},
    };
    for (const Case &each : cases) {
        Lookup found = look_up(each.text, "k");
        EXPECT_EQ(found.number, each.number) << each.text;
        EXPECT_EQ(found.integer, each.integer) << each.text;
        EXPECT_EQ(found.number_failed, each.number_failed) << each.text;
        EXPECT_EQ(found.integer_failed, each.integer_failed) << each.text;
    }
    // Null hyperparameters count as an absent key: the call returns 0 and leaves the output at 3,
    // so a default stored beforehand survives.
    double number = 3;
    EXPECT_EQ(velk_module_number(nullptr, "k", &number), 0);
    EXPECT_EQ(number, 3);
}

TEST(ModuleKitStorageTest, ObtainsZeroedAndNothingForZeroBytes) {
    uint64_t requests = velk::testing::allocation_requests();
    int64_t live = velk::host::allocator_live_bytes();
    // Zero elements give the non-null address 8 without asking the allocator, and the release with
    // the same zero count has to accept that address.
    EXPECT_EQ(velk_module_obtain_zeroed(0, 8, 8), reinterpret_cast<void *>(8));
    velk_module_release(reinterpret_cast<void *>(8), 0, 8, 8);
    auto *words = static_cast<uint64_t *>(velk_module_obtain_zeroed(3, 8, 8));
    EXPECT_EQ(words[0] | words[1] | words[2], 0u);
    velk_module_release(words, 3, 8, 8);
    // Two obtains but one request, since only the three words reached the allocator. The live
    // bytes then match the starting figure because both releases balanced.
    EXPECT_EQ(velk::testing::allocation_requests() - requests, 1u);
    EXPECT_EQ(velk::host::allocator_live_bytes(), live);
    // The byte count, about four times 2^63, does not fit in 64 bits, so the call raises instead
    // of obtaining a wrapped, smaller size.
    EXPECT_THROW(velk_module_obtain_zeroed(UINT64_MAX / 2, 4, 4), velk::InternalFailure);
}

}  // namespace
