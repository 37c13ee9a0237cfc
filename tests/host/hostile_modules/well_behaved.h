/* What the modules whose one fault lies elsewhere do right: release the
 * hyperparameter text and report an assignment of the right length. */
#ifndef VELK_TEST_WELL_BEHAVED_H
#define VELK_TEST_WELL_BEHAVED_H

#include <velk/boundary.h>

/* Releases the text's buffer through the allocation entry points, as the
 * boundary asks of every module. */
__attribute__((visibility("hidden"))) void release_text(VelkHyperparameterText *text);

/* Reports `values` (one 0/1 byte per variable of `challenge`). */
__attribute__((visibility("hidden"))) VelkErrorHandle report_values(
    const VelkChallenge *challenge, void *state, const VelkSaveSolutionTable *table,
    uint8_t *values);

/* Reports every variable false. */
__attribute__((visibility("hidden"))) VelkErrorHandle report_all_false(
    const VelkChallenge *challenge, void *state, const VelkSaveSolutionTable *table);

#endif
