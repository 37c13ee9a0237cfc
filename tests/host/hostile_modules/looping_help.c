/* help never returns; entry_point is harmless. */
#include <velk/boundary.h>

/* Pairs an export that spins without giving up the processor with an entry_point that ignores its
   arguments and returns at once. */
__attribute__((visibility("default"))) void help(void) {
    for (;;) {}
}

__attribute__((visibility("default"))) VelkErrorHandle entry_point(const VelkChallenge *c, void *s,
                                                                   const VelkSaveSolutionTable *t,
                                                                   VelkHyperparameterText *h) {
    (void)c, (void)s, (void)t, (void)h;
    return 0;
}
