/* What the modules whose one fault lies elsewhere do right. */
#include "well_behaved.h"

#include <stdlib.h>

/* Gives back the hyperparameter buffer and reports assignments; report_all_false builds one for
   report_values, which wraps it for call_shared. */
void release_text(VelkHyperparameterText *text) {
    /* Skipping capacity 0 keeps a zero size from velk_dealloc. */
    if (text->capacity != VELK_TEXT_ABSENT && text->capacity != 0)
        velk_dealloc(text->data, text->capacity, 1);
}

VelkErrorHandle report_values(const VelkChallenge *challenge, void *state,
                              const VelkSaveSolutionTable *table, uint8_t *values) {
    VelkSolution solution = {challenge->num_variables, values, challenge->num_variables};
    return table->call_shared(state, &solution);
}

VelkErrorHandle report_all_false(const VelkChallenge *challenge, void *state,
                                 const VelkSaveSolutionTable *table) {
    /* The extra byte keeps the request above zero when there are no variables. */
    uint8_t *values = calloc(challenge->num_variables + 1, 1);
    VelkErrorHandle result = report_values(challenge, state, table, values);
    free(values);
    return result;
}
