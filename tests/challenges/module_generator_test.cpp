/*
 * Loads the probe library, looks up its digest function and fuel counter by name, and generates
 * each instance twice: through the probe and in this process. The two builds must agree on the
 * clause count and on a digest that covers clause lengths and literals in order. Fuel is filled
 * before the first call, and the library stays loaded until the last, since both pointers lead
 * into it.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>

#include <velk/boundary_names.h>

#include "host/campaigns/generate.h"
#include "instance_digest.h"

namespace velk::host {
namespace {

using ProbeFn = uint64_t (*)(const uint8_t *, uint64_t, uint32_t, uint64_t *);

TEST(ModuleGenerator, MeteredModuleBuildAgreesWithTheHostBuild) {
    void *probe = dlopen(VELK_GENERATOR_PROBE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(probe, nullptr) << dlerror();
    auto generate = reinterpret_cast<ProbeFn>(dlsym(probe, "probe_generate_digest"));
    ASSERT_NE(generate, nullptr);
    // The probe is metered: give it a budget no generation comes near.
    auto *fuel = static_cast<int64_t *>(dlsym(probe, boundary::kFuelRemaining));
    ASSERT_NE(fuel, nullptr);
    *fuel = int64_t{1} << 60;

    struct Case {
        uint8_t seed_byte;
        Track track;
    };
    const Case cases[] = {
        {0, {10, 4267}}, {1, {999, 4267}}, {7, {5000, 4200}}, {9, {1, 3000}}, {3, {100, 0}}};
    for (const Case &c : cases) {
        Seed seed{};
        // The cast keeps the low 8 bits: seed byte 9 at i = 28 gives 9 * 29 = 261, stored as 5.
        for (size_t i = 0; i < seed.size(); ++i)
            seed[i] = static_cast<uint8_t>(c.seed_byte * (i + 1));
        ChallengeValue expected = generate_challenge(seed, c.track);
        uint64_t num_clauses = 0;
        uint64_t digest = generate(seed.data(), c.track.num_variables,
                                   c.track.clause_ratio_permille, &num_clauses);
        EXPECT_EQ(num_clauses, expected.clauses.size()) << "variables " << c.track.num_variables;
        EXPECT_EQ(digest, velk::testing::instance_digest(expected.clauses))
            << "variables " << c.track.num_variables;
    }
    dlclose(probe);
}

}  // namespace
}  // namespace velk::host
