/* entry_point draws its assignment from the clock, so that two calls on one
 * challenge report different values. */
#include <stdlib.h>
#include <time.h>

#include "well_behaved.h"

__attribute__((visibility("default"))) VelkErrorHandle entry_point(const VelkChallenge *c, void *s,
                                                                   const VelkSaveSolutionTable *t,
                                                                   VelkHyperparameterText *h) {
    release_text(h);
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    uint64_t bits = (uint64_t)now.tv_nsec * 0x9e3779b97f4a7c15u ^ (uint64_t)now.tv_sec;
    /* The extra byte keeps the request above zero when the challenge has no variables. */
    uint8_t *values = calloc(c->num_variables + 1, 1);
    for (uint64_t i = 0; i < c->num_variables; ++i) {
        /* A linear congruential step, wrapping modulo 2^64. The value is taken from the top bit
           because the low bits of such a generator repeat quickly; the lowest merely alternates. */
        bits = bits * 6364136223846793005u + 1442695040888963407u;
        values[i] = (uint8_t)(bits >> 63);
    }
    VelkErrorHandle result = report_values(c, s, t, values);
    free(values);
    return result;
}
