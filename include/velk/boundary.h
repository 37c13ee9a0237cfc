/* The binary interface between a host process and a solver module.
 *
 * Plain C (C99 or later, or C++), included by the module and by hosts alike.
 * Every record here is fixed byte for byte: words are 64-bit little-endian,
 * pointers 64-bit. Every growable list that crosses the boundary is the
 * triple (capacity, address, length); a list of capacity 0 owns no storage
 * and its address is then the element alignment, never read nor released.
 *
 * A module's source that defines its exports defines VELK_MODULE_EXPORTS
 * before including this header: the prototypes of entry_point and help and
 * the declarations of the five metering globals then hold its definitions
 * to the boundary's names and types, so a misspelt or mistyped export fails
 * to compile rather than to load. */
#ifndef VELK_BOUNDARY_H
#define VELK_BOUNDARY_H

#include <stddef.h>
#include <stdint.h>

/* The boundary's version: raised whenever a record, a name or a rule of
 * this header changes in a way that a module or host built against the
 * previous one would notice. */
#define VELK_BOUNDARY_VERSION 1

/* The symbol names the module exports and the host looks up (the same
 * names as in velk/boundary_names.h, which checks them against its own). */
#define VELK_ENTRY_POINT_SYMBOL "entry_point"
#define VELK_HELP_SYMBOL "help"
#define VELK_FUEL_REMAINING_SYMBOL "__fuel_remaining"
#define VELK_RUNTIME_SIGNATURE_SYMBOL "__runtime_signature"
#define VELK_TOTAL_MEMORY_USAGE_SYMBOL "__total_memory_usage"
#define VELK_CURR_MEMORY_USAGE_SYMBOL "__curr_memory_usage"
#define VELK_MAX_MEMORY_USAGE_SYMBOL "__max_memory_usage"

/* Fuel exhaustion: the module prints VELK_RUNTIME_SIGNATURE_LINE, then the
 * value of __runtime_signature in unsigned decimal and a line feed, on
 * standard output, and ends the whole process with this status. */
#define VELK_FUEL_EXHAUSTED_STATUS 87
#define VELK_RUNTIME_SIGNATURE_LINE "\nRuntime signature: "

#ifdef __cplusplus
extern "C" {
#endif

/* One clause: a list of signed 32-bit literals (+v: variable v true). */
typedef struct VelkLiteralList {
    uint64_t capacity;
    int32_t *literals;
    uint64_t length;
} VelkLiteralList;

typedef struct VelkClauseList {
    uint64_t capacity;
    VelkLiteralList *clauses;
    uint64_t length;
} VelkClauseList;

/* One satisfiability instance; owned by the host for the whole call. */
typedef struct VelkChallenge {
    VelkClauseList clauses;
    uint8_t seed[32];
    uint64_t num_variables;
} VelkChallenge;

/* One assignment: variables[i] is 0 or 1 for variable i + 1. A solution
 * handed to the callback lives only until the callback returns. */
typedef struct VelkSolution {
    uint64_t capacity;
    uint8_t *variables;
    uint64_t length;
} VelkSolution;

/* 0 is success; otherwise the address of a VelkError, owned by the receiver. */
typedef uintptr_t VelkErrorHandle;

typedef struct VelkError VelkError;

typedef struct VelkErrorTable {
    /* Releases the error object; the handle is dead afterwards. */
    void (*release)(VelkError *error);
    /* The message as UTF-8 bytes, not terminated; its length through len. */
    const char *(*message)(const VelkError *error, size_t *len);
} VelkErrorTable;

/* Only the first word is common to every error object. */
struct VelkError {
    const VelkErrorTable *table;
};

/* The save-solution callback's table, the host's for the whole call. The
 * module calls only `call_shared`, on the thread that called entry_point and
 * before entry_point returns, passing the callback state unchanged and one
 * solution; the host copies what it keeps (the last solution it received is
 * the call's answer). A non-zero result is an error object that passes to
 * the module: the module releases it and carries on as if the save had
 * succeeded. The module never calls the other entries nor releases the
 * state, and keeps neither pointer after entry_point returns. */
typedef struct VelkSaveSolutionTable {
    void (*release_state)(void *state);
    uint64_t state_size;
    uint64_t state_align;
    void *call_consuming;
    void *call_exclusive;
    VelkErrorHandle (*call_shared)(void *state, const VelkSolution *solution);
} VelkSaveSolutionTable;

/* Capacity value that marks the hyperparameter text as absent. */
#define VELK_TEXT_ABSENT ((uint64_t)1 << 63)

/* The optional hyperparameter text. When present, its buffer (capacity
 * bytes, alignment 1, from the shared allocator) passes to the module, which
 * releases it unless the capacity is 0. The record itself stays the host's. */
typedef struct VelkHyperparameterText {
    uint64_t capacity;
    uint8_t *data;
    uint64_t length;
} VelkHyperparameterText;

/* The process's allocation entry points: defined and exported by the host,
 * imported by the module. A null result of the first three is a refusal; the
 * caller then calls velk_alloc_error, which does not return. */
void *velk_alloc(size_t size, size_t align);
void *velk_alloc_zeroed(size_t size, size_t align);
void *velk_realloc(void *ptr, size_t old_size, size_t align, size_t new_size);
void velk_dealloc(void *ptr, size_t size, size_t align);
__attribute__((noreturn)) void velk_alloc_error(size_t size, size_t align);

/* The module's exports.
 *
 * entry_point solves one challenge. The host first stores a budget in
 * __fuel_remaining (else the initial 10000 applies), then calls it with the
 * challenge (the host's, read-only, for the whole call), the callback pair
 * and the hyperparameter text record. The module reads the text, when
 * present, as one JSON object and releases its buffer (see
 * VelkHyperparameterText) before it solves; it reports assignments through
 * the callback, the all-false one first, before any other work, so that
 * the host holds an answer whatever happens next. It returns 0, or an
 * error object that passes to the host. A failure inside the module (an
 * unreadable text, a broken invariant, a failure unwinding out of the
 * callback) never unwinds into the host: it returns an error object, and
 * the solutions saved before it stay saved. When the budget runs out the
 * call does not return: the process ends (VELK_FUEL_EXHAUSTED_STATUS). It
 * may be called any number of times, from any host thread; one call shares
 * nothing with the next but the five metering globals, which accumulate.
 * The module starts no thread or process and takes no lock.
 *
 * help prints the module's help text on standard output and returns; no
 * failure leaves it (a failure inside it ends the process). */
typedef VelkErrorHandle (*VelkEntryPointFn)(const VelkChallenge *challenge, void *callback_state,
                                            const VelkSaveSolutionTable *callback_table,
                                            VelkHyperparameterText *hyperparameters);
typedef void (*VelkHelpFn)(void);

#ifdef VELK_MODULE_EXPORTS
/* No exception may leave an export: in C++ the prototypes say so. */
#ifdef __cplusplus
#define VELK_BOUNDARY_NOEXCEPT noexcept
#else
#define VELK_BOUNDARY_NOEXCEPT
#endif
#define VELK_BOUNDARY_EXPORT __attribute__((visibility("default")))

VELK_BOUNDARY_EXPORT VelkErrorHandle
entry_point(const VelkChallenge *challenge, void *callback_state,
            const VelkSaveSolutionTable *callback_table,
            VelkHyperparameterText *hyperparameters) VELK_BOUNDARY_NOEXCEPT;
VELK_BOUNDARY_EXPORT void help(void) VELK_BOUNDARY_NOEXCEPT;

/* The metering globals, defined by the metering runtime linked into the
 * module; 8 bytes each, changed only by relaxed atomic operations, never
 * reset while the module is loaded. */
/* The fuel left: set by the host before a call, lowered at each commit. */
extern VELK_BOUNDARY_EXPORT int64_t __fuel_remaining;
/* The fold of every executed block's constant into a fixed start value. */
extern VELK_BOUNDARY_EXPORT uint64_t __runtime_signature;
/* Bytes ever obtained through the allocation entry points (growth of a
 * reallocation included). */
extern VELK_BOUNDARY_EXPORT uint64_t __total_memory_usage;
/* Bytes held now (releases of buffers the host allocated, such as the
 * hyperparameter text, lower it too). */
extern VELK_BOUNDARY_EXPORT int64_t __curr_memory_usage;
/* The most bytes held at once, sampled before each allocation. */
extern VELK_BOUNDARY_EXPORT int64_t __max_memory_usage;
#endif

#ifdef __cplusplus
}

static_assert(sizeof(VelkLiteralList) == 24 && alignof(VelkLiteralList) == 8);
static_assert(offsetof(VelkLiteralList, capacity) == 0);
static_assert(offsetof(VelkLiteralList, literals) == 8);
static_assert(offsetof(VelkLiteralList, length) == 16);
static_assert(sizeof(VelkClauseList) == 24);
static_assert(offsetof(VelkClauseList, clauses) == 8);
static_assert(offsetof(VelkClauseList, length) == 16);
static_assert(sizeof(VelkChallenge) == 64 && alignof(VelkChallenge) == 8);
static_assert(offsetof(VelkChallenge, clauses) == 0);
static_assert(offsetof(VelkChallenge, seed) == 24);
static_assert(offsetof(VelkChallenge, num_variables) == 56);
static_assert(sizeof(VelkSolution) == 24);
static_assert(offsetof(VelkSolution, variables) == 8);
static_assert(offsetof(VelkSolution, length) == 16);
static_assert(sizeof(VelkSaveSolutionTable) == 48);
static_assert(offsetof(VelkSaveSolutionTable, call_shared) == 40);
static_assert(sizeof(VelkHyperparameterText) == 24);
static_assert(offsetof(VelkHyperparameterText, data) == 8);
static_assert(offsetof(VelkHyperparameterText, length) == 16);
static_assert(sizeof(VelkErrorHandle) == 8);
#else
_Static_assert(sizeof(VelkChallenge) == 64, "Challenge is 64 bytes");
_Static_assert(sizeof(VelkSaveSolutionTable) == 48, "six words");
#endif

#endif
