/* A module written in C against velk/boundary.h alone, built with the kit:
 * it defines the two exports itself (the kit's entry frame stays out) and
 * reports the all-false assignment. Its dynamic symbol table must hold the
 * boundary's seven symbols and no other. */
#define VELK_MODULE_EXPORTS
#include <velk/boundary.h>

#include <stdio.h>

VelkErrorHandle entry_point(const VelkChallenge *challenge, void *callback_state,
                            const VelkSaveSolutionTable *callback_table,
                            VelkHyperparameterText *hyperparameters) {
    if (hyperparameters->capacity != VELK_TEXT_ABSENT && hyperparameters->capacity != 0)
        velk_dealloc(hyperparameters->data, hyperparameters->capacity, 1);
    uint64_t n = challenge->num_variables;
    uint8_t *variables = n == 0 ? (uint8_t *)1 : velk_alloc_zeroed(n, 1);
    if (variables == NULL) velk_alloc_error(n, 1);
    VelkSolution all_false = {n, variables, n};
    VelkErrorHandle error = callback_table->call_shared(callback_state, &all_false);
    if (error != 0) ((VelkError *)error)->table->release((VelkError *)error);
    if (n != 0) velk_dealloc(variables, n, 1);
    return 0;
}

void help(void) { fputs("boundary_module: reports the all-false assignment.\n", stdout); }
