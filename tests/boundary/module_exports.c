/* A module's exports defined against the boundary's prototypes, in the
 * common subset of C99 and C++17: the header must accept it in both with
 * every warning an error. */
#define VELK_MODULE_EXPORTS
#include <velk/boundary.h>

#include <stdio.h>

int64_t __fuel_remaining = 10000;
uint64_t __runtime_signature = 0;
uint64_t __total_memory_usage = 0;
int64_t __curr_memory_usage = 0;
int64_t __max_memory_usage = 0;

VelkErrorHandle entry_point(const VelkChallenge *challenge, void *callback_state,
                            const VelkSaveSolutionTable *callback_table,
                            VelkHyperparameterText *hyperparameters) VELK_BOUNDARY_NOEXCEPT {
    VelkSolution none = {0, (uint8_t *)1, 0};
    VelkErrorHandle error;
    if (hyperparameters->capacity != VELK_TEXT_ABSENT && hyperparameters->capacity != 0)
        velk_dealloc(hyperparameters->data, hyperparameters->capacity, 1);
    if (challenge->num_variables != 0) return 0;
    error = callback_table->call_shared(callback_state, &none);
    if (error != 0) {
        VelkError *object = (VelkError *)error;
        object->table->release(object);
    }
    return 0;
}

void help(void) VELK_BOUNDARY_NOEXCEPT {
    printf("%s %s %d%s\n", VELK_ENTRY_POINT_SYMBOL, VELK_HELP_SYMBOL, VELK_FUEL_EXHAUSTED_STATUS,
           VELK_RUNTIME_SIGNATURE_LINE);
}
