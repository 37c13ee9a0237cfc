/* The binary interface between a host process and a solver module.
 *
 * Plain C, included by the module and by hosts alike. Every record here is
 * fixed byte for byte: words are 64-bit little-endian, pointers 64-bit.
 * Every growable list that crosses the boundary is the triple
 * (capacity, address, length); a list of capacity 0 owns no storage and its
 * address is then the element alignment, never read nor released. */
#ifndef VELK_BOUNDARY_H
#define VELK_BOUNDARY_H

#include <stddef.h>
#include <stdint.h>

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

/* The save-solution callback's table. The module calls only `call_shared`. */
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

/* The module's exports. */
typedef VelkErrorHandle (*VelkEntryPointFn)(const VelkChallenge *challenge, void *callback_state,
                                            const VelkSaveSolutionTable *callback_table,
                                            VelkHyperparameterText *hyperparameters);
typedef void (*VelkHelpFn)(void);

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
