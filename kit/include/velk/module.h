/* Writing a module with the module kit (velk_add_module of the installed
 * package): the author defines the solve function and the help text below;
 * the kit's entry frame supplies entry_point and help, reads the host's
 * hyperparameter text into a JSON object, and turns any internal failure
 * into the error result "Panic occurred calling solve_challenge". The rest
 * of this header is what the kit offers a module in C or C++: reporting an
 * assignment, reading a hyperparameter, raising an internal failure, the
 * challenge model's random streams, and allocation through the process's
 * entry points (which the metering counts).
 *
 * Plain C (C99 or later, or C++). Every function here is compiled into the
 * module and metered like the author's own code. C++ code may use the C++
 * headers of the model and the support code instead: support/list.h,
 * support/memory.h, support/failure.h, support/json/json_value.h,
 * challenges/satisfiability/{challenge,fast_rng,int_range,chacha12_stream}.h.
 *
 * A failure that a function here raises unwinds to the entry frame through
 * the author's code, and C code releases nothing on the way: read the
 * hyperparameters and check what could fail before allocating. */
#ifndef VELK_MODULE_H
#define VELK_MODULE_H

#include <velk/boundary.h>

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Hidden: the module exports only the boundary's symbols, and a function
 * declared here but defined nowhere fails the module's link. */
#define VELK_MODULE_HIDDEN __attribute__((visibility("hidden")))

/* The host's save-solution callback pair, passed on unchanged. */
typedef struct VelkReporter {
    void *state;
    const VelkSaveSolutionTable *table;
} VelkReporter;

/* The hyperparameter text, read as one JSON object; opaque. */
typedef struct VelkHyperparameters VelkHyperparameters;

/* --- Written by the module's author. */

/* Solves one challenge: called once per entry_point call, on the host's
 * thread, with the host's challenge (read-only, valid until it returns), its
 * callback pair and the hyperparameters (null when the host gave no text;
 * valid until it returns). It reports the all-false assignment first, then
 * any better one, through velk_module_report, and returns 0 (or an error
 * object of its own, which passes to the host). Everything it obtains it
 * releases before returning. */
VELK_MODULE_HIDDEN VelkErrorHandle velk_module_solve(const VelkChallenge *challenge,
                                                     VelkReporter reporter,
                                                     const VelkHyperparameters *hyperparameters);

/* The text that help prints, ending with a line feed. */
VELK_MODULE_HIDDEN extern const char velk_module_help_text[];

/* --- Offered by the kit. */

/* Hands one assignment (variables[i] 0 or 1 for variable i + 1) to the host,
 * which copies it; an error the host returns is released and changes
 * nothing. */
VELK_MODULE_HIDDEN void velk_module_report(VelkReporter reporter, const uint8_t *variables,
                                           uint64_t num_variables);

/* The hyperparameter `key` as a number (JSON number text, read exactly as
 * the nearest double) or as an integer (a JSON number without fraction or
 * exponent that fits 64 bits): 1 with *value set when present, 0 when the
 * text or the key is absent. A present value of another kind raises an
 * internal failure naming the key. */
VELK_MODULE_HIDDEN int velk_module_number(const VelkHyperparameters *hyperparameters,
                                          const char *key, double *value);
VELK_MODULE_HIDDEN int velk_module_integer(const VelkHyperparameters *hyperparameters,
                                           const char *key, int64_t *value);

/* Reports `message` at the given place on standard error and unwinds to the
 * entry frame, which returns the panic error. */
VELK_MODULE_HIDDEN __attribute__((noreturn)) void velk_module_fail_at(const char *message,
                                                                      const char *file,
                                                                      unsigned line);
#define VELK_MODULE_FAIL(message) velk_module_fail_at((message), __FILE__, __LINE__)

/* Zero-filled storage for `count` elements of `element_size` bytes, never
 * null: a size beyond 64 bits raises the capacity-overflow failure, and a
 * refusal goes to the host's velk_alloc_error, which does not return. A
 * request of 0 bytes obtains nothing and returns `align`. */
VELK_MODULE_HIDDEN void *velk_module_obtain_zeroed(uint64_t count, uint64_t element_size,
                                                   uint64_t align);
/* Releases what velk_module_obtain_zeroed gave for the same arguments. */
VELK_MODULE_HIDDEN void velk_module_release(void *storage, uint64_t count, uint64_t element_size,
                                            uint64_t align);

/* The challenge model's FastRng (Xoshiro256++), the same stream as the C++
 * class: seeded from 32 bytes (all-zero bytes select the SplitMix64
 * expansion of 0) or from a 64-bit value (its PCG32 expansion). */
typedef struct VelkFastRng {
    uint64_t state[4];
} VelkFastRng;
VELK_MODULE_HIDDEN VelkFastRng velk_fast_rng_from_bytes(const uint8_t bytes[32]);
VELK_MODULE_HIDDEN VelkFastRng velk_fast_rng_from_u64(uint64_t seed);
VELK_MODULE_HIDDEN uint64_t velk_fast_rng_next64(VelkFastRng *rng);
/* The upper half of one step. */
VELK_MODULE_HIDDEN uint32_t velk_fast_rng_next32(VelkFastRng *rng);
/* 1 with probability p (one step for 0 <= p < 1, none for p = 1); a p
 * outside [0, 1] raises an internal failure. */
VELK_MODULE_HIDDEN int velk_fast_rng_bernoulli(VelkFastRng *rng, double p);

/* The model's IntRange: every value of low..high-1 exactly equally likely,
 * by widening multiplication with rejection. */
typedef struct VelkIntRange {
    int32_t low;
    uint32_t range;
    uint32_t zone;
} VelkIntRange;
/* Raises an internal failure unless low < high. */
VELK_MODULE_HIDDEN VelkIntRange velk_int_range(int32_t low, int32_t high);
/* One value; each attempt consumes one step of `rng`. */
VELK_MODULE_HIDDEN int32_t velk_int_range_sample(const VelkIntRange *range, VelkFastRng *rng);

#ifdef __cplusplus
}
#endif

#endif
