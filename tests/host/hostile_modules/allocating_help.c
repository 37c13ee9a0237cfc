/* help takes memory from the C library without end, touching it all. */
#include <stdlib.h>
#include <string.h>

/* Every block is kept, so that no compiler drops the allocations. */
static void *volatile kept;

__attribute__((visibility("default"))) void help(void) {
    for (;;) {
        char *block = malloc(64 << 20);
        if (block == NULL) abort();
        memset(block, 1, 64 << 20);
        *(void **)block = kept;
        kept = block;
    }
}

#include <velk/boundary.h>

__attribute__((visibility("default"))) VelkErrorHandle entry_point(const VelkChallenge *c, void *s,
                                                                   const VelkSaveSolutionTable *t,
                                                                   VelkHyperparameterText *h) {
    (void)c, (void)s, (void)t, (void)h;
    return 0;
}
