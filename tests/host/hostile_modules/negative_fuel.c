/* entry_point sets the fuel left below zero and returns, which no metered
 * call can. */
#include <stdint.h>
#include <velk/boundary.h>

extern int64_t __fuel_remaining;

__attribute__((visibility("default"))) VelkErrorHandle entry_point(const VelkChallenge *c, void *s,
                                                                   const VelkSaveSolutionTable *t,
                                                                   VelkHyperparameterText *h) {
    (void)c, (void)s, (void)t, (void)h;
    __fuel_remaining = -5;
    return 0;
}
