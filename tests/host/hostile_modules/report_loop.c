/* entry_point reports the same values again and again, without end. */
#include <stdlib.h>
#include <velk/boundary.h>

/* Allocates one all-zero assignment and hands the same buffer to call_shared on each pass,
   ignoring the result, so not even an error handle ends the loop. */
__attribute__((visibility("default"))) VelkErrorHandle entry_point(const VelkChallenge *c, void *s,
                                                                   const VelkSaveSolutionTable *t,
                                                                   VelkHyperparameterText *h) {
    (void)h;
    uint8_t *values = calloc(c->num_variables, 1);
    VelkSolution solution = {c->num_variables, values, c->num_variables};
    for (;;) t->call_shared(s, &solution);
}
