/* entry_point reports a value list that claims 2^40 values. */
#include <velk/boundary.h>

/* Passes call_shared a solution that claims far more values than its static buffer holds. */
__attribute__((visibility("default"))) VelkErrorHandle entry_point(const VelkChallenge *c, void *s,
                                                                   const VelkSaveSolutionTable *t,
                                                                   VelkHyperparameterText *h) {
    (void)c, (void)h;
    static uint8_t values[8];
    /* Both counts say 1 << 40 while values has 8 bytes. */
    VelkSolution solution = {(uint64_t)1 << 40, values, (uint64_t)1 << 40};
    return t->call_shared(s, &solution);
}
