// What velk/module.h offers a module: the C face of the challenge model's
// random streams, the support code's allocation and failures, and the
// hyperparameter object.
#include <velk/module.h>

#include <bit>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <system_error>

#include "challenges/satisfiability/fast_rng.h"
#include "challenges/satisfiability/int_range.h"
#include "support/failure.h"
#include "support/json/json_value.h"
#include "support/memory.h"

namespace {

using velk_challenges::satisfiability::FastRng;
using velk_challenges::satisfiability::IntRange;

// The C records hold the C++ classes' state byte for byte.
static_assert(sizeof(VelkFastRng) == sizeof(FastRng));
static_assert(sizeof(VelkIntRange) == sizeof(IntRange));

// One draw of `draw` from the stream `rng` holds, which then holds the
// stream after it.
template <class Draw>
auto draw_from(VelkFastRng *rng, Draw draw) {
    // The state is copied out, advanced and copied back by value, so no pointer of one type ever
    // reads the other's storage. The write back comes after the draw: if the draw unwinds, *rng
    // keeps its old state.
    FastRng stream = std::bit_cast<FastRng>(*rng);
    auto value = draw(stream);
    *rng = std::bit_cast<VelkFastRng>(stream);
    return value;
}

// The entry frame made this opaque pointer from a velk::json::Object, so the cast returns to the
// original type. A null object and a missing key both come back as null, which the callers turn
// into 0.
const velk::json::Value *find_value(const VelkHyperparameters *hyperparameters, const char *key) {
    if (hyperparameters == nullptr) return nullptr;
    return reinterpret_cast<const velk::json::Object *>(hyperparameters)->find(key);
}

[[noreturn]] void raise_not_a(const char *key, const char *kind) {
    char message[256];
    // The precision caps the key at 160 bytes, so the longest message built here, for "an integer
    // of 64 bits", takes 210 characters and fits with its terminator.
    std::snprintf(message, sizeof message, "the hyperparameter \"%.160s\" is not %s", key, kind);
    velk::raise_failure(message);
}

// The value of a number member read whole into `value`, or the failure
// naming `key` and `kind`.
template <class Number>
void read_number(const velk::json::Value &found, const char *key, const char *kind, Number &value) {
    if (found.kind() != velk::json::Kind::Number) raise_not_a(key, kind);
    std::string_view text = found.text();
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Success needs the whole text consumed. Read as an integer, 1.5 stops at the point and 1e3 at
    // the exponent, and 9223372036854775808 is out of range; each raises the failure.
    if (error != std::errc() || end != text.data() + text.size()) raise_not_a(key, kind);
}

}  // namespace

extern "C" {

void velk_module_report(VelkReporter reporter, const uint8_t *variables, uint64_t num_variables) {
    // Capacity equals length because the record only borrows the caller's array. The cast fits the
    // record's non-const field.
    VelkSolution solution{num_variables, const_cast<uint8_t *>(variables), num_variables};
    VelkErrorHandle error = reporter.table->call_shared(reporter.state, &solution);
    if (error != 0) {
        // A non-zero handle is the address of an error object now owned here. Only its first word,
        // the table, is known, so it is released through that table.
        VelkError *object = reinterpret_cast<VelkError *>(error);
        object->table->release(object);
    }
}

int velk_module_number(const VelkHyperparameters *hyperparameters, const char *key, double *value) {
    const velk::json::Value *found = find_value(hyperparameters, key);
    // *value is not written on this path, so a default the caller stored beforehand stands, such
    // as 0.5 for noise in the solver template.
    if (found == nullptr) return 0;
    read_number(*found, key, "a number", *value);
    return 1;
}

int velk_module_integer(const VelkHyperparameters *hyperparameters, const char *key,
                        int64_t *value) {
    const velk::json::Value *found = find_value(hyperparameters, key);
    if (found == nullptr) return 0;
    read_number(*found, key, "an integer of 64 bits", *value);
    return 1;
}

void velk_module_fail_at(const char *message, const char *file, unsigned line) {
    velk::raise_failure_at(message, velk::SourceLocation{file, line, 0});
}

void *velk_module_obtain_zeroed(uint64_t count, uint64_t element_size, uint64_t align) {
    size_t bytes = velk::request_bytes(count, element_size, align);
    // The alignment serves as a non-null address that owns nothing and must not be read.
    if (bytes == 0) return reinterpret_cast<void *>(static_cast<uintptr_t>(align));
    return velk::obtain_zeroed(bytes, align);
}

void velk_module_release(void *storage, uint64_t count, uint64_t element_size, uint64_t align) {
    // The size is computed again from the arguments, so they must match those of the obtaining
    // call. A size of 0 means that storage is only the alignment value, which must not reach the
    // allocator.
    size_t bytes = velk::request_bytes(count, element_size, align);
    if (bytes != 0) velk::release(storage, bytes, align);
}

VelkFastRng velk_fast_rng_from_bytes(const uint8_t bytes[32]) {
    uint8_t seed[32];
    // The parameter is really a pointer despite its [32], so the size is taken from the local
    // array.
    std::memcpy(seed, bytes, sizeof seed);
    return std::bit_cast<VelkFastRng>(FastRng::from_bytes(seed));
}

VelkFastRng velk_fast_rng_from_u64(uint64_t seed) {
    return std::bit_cast<VelkFastRng>(FastRng::from_u64(seed));
}

uint64_t velk_fast_rng_next64(VelkFastRng *rng) {
    return draw_from(rng, [](FastRng &stream) { return stream.next64(); });
}

uint32_t velk_fast_rng_next32(VelkFastRng *rng) {
    return draw_from(rng, [](FastRng &stream) { return stream.next32(); });
}

int velk_fast_rng_bernoulli(VelkFastRng *rng, double p) {
    auto outcome = draw_from(rng, [p](FastRng &stream) {
        return velk_challenges::satisfiability::bernoulli(stream, p);
    });
    // Both valid outcomes return from the switch; an invalid probability alone falls through to
    // the failure, after *rng has been written back.
    switch (outcome) {
        case velk_challenges::satisfiability::BernoulliOutcome::True:
            return 1;
        case velk_challenges::satisfiability::BernoulliOutcome::False:
            return 0;
        case velk_challenges::satisfiability::BernoulliOutcome::InvalidProbability:
            break;
    }
    velk::raise_failure("a probability outside [0, 1] was drawn");
}

VelkIntRange velk_int_range(int32_t low, int32_t high) {
    return std::bit_cast<VelkIntRange>(IntRange::new_range(low, high));
}

int32_t velk_int_range_sample(const VelkIntRange *range, VelkFastRng *rng) {
    // The range is copied and left unchanged, so one VelkIntRange serves many samples. Rejected
    // attempts also advance the stream, and *rng receives the state after the last one.
    IntRange distribution = std::bit_cast<IntRange>(*range);
    return draw_from(rng, [&](FastRng &stream) { return distribution.sample(stream); });
}

}  // extern "C"
