/* entry_point reports one value fewer than the challenge has variables,
 * then ten more. */
#include <stdlib.h>
#include <velk/boundary.h>

/* Makes two reports in one call through one helper, which zero-fills a buffer of exactly the
   length it claims, so the claim and the allocation agree. */
static VelkErrorHandle report(const VelkSaveSolutionTable *table, void *state, uint64_t length) {
    uint8_t *values = calloc(length, 1);
    VelkSolution solution = {length, values, length};
    VelkErrorHandle result = table->call_shared(state, &solution);
    free(values);
    return result;
}

__attribute__((visibility("default"))) VelkErrorHandle entry_point(const VelkChallenge *c, void *s,
                                                                   const VelkSaveSolutionTable *t,
                                                                   VelkHyperparameterText *h) {
    (void)h;
    /* With 10 variables the lengths are 9 and 20; this result is dropped. */
    report(t, s, c->num_variables - 1);
    return report(t, s, c->num_variables + 10);
}
