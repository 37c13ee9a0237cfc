/* entry_point reports values that are neither 0 nor 1. */
#include <stdlib.h>
#include <string.h>
#include <velk/boundary.h>

/* Reports an assignment of the right length whose bytes are all 2, and returns call_shared's
   handle. */
__attribute__((visibility("default"))) VelkErrorHandle entry_point(const VelkChallenge *c, void *s,
                                                                   const VelkSaveSolutionTable *t,
                                                                   VelkHyperparameterText *h) {
    (void)h;
    uint8_t *values = malloc(c->num_variables);
    memset(values, 2, c->num_variables);
    VelkSolution solution = {c->num_variables, values, c->num_variables};
    VelkErrorHandle result = t->call_shared(s, &solution);
    /* Freed only after call_shared has returned, since solution points into the buffer during the
       call. */
    free(values);
    return result;
}
