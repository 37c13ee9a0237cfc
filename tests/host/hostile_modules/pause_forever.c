/* entry_point leaves a child that waits forever, and waits forever itself. */
#include <unistd.h>
#include <velk/boundary.h>

__attribute__((visibility("default"))) VelkErrorHandle entry_point(const VelkChallenge *c, void *s,
                                                                   const VelkSaveSolutionTable *t,
                                                                   VelkHyperparameterText *h) {
    (void)c, (void)s, (void)t, (void)h;
    fork();
    for (;;) pause();
}
