/* entry_point takes memory from the C library, around the allocation
 * entry points, until it is refused, touching every page. */
#include <stdlib.h>
#include <string.h>
#include <velk/boundary.h>

static void *volatile held;

__attribute__((visibility("default"))) VelkErrorHandle entry_point(const VelkChallenge *c, void *s,
                                                                   const VelkSaveSolutionTable *t,
                                                                   VelkHyperparameterText *h) {
    (void)c, (void)s, (void)t, (void)h;
    for (;;) {
        char *block = malloc(1 << 20);
        memset(block, 1, 1 << 20);
        /* Kept, so that no compiler may leave the request out. */
        *(void **)block = held;
        held = block;
    }
}
