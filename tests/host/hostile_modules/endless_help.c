/* help writes its text without end. */
#include <stdio.h>

__attribute__((visibility("default"))) void help(void) {
    /* The result of fputs is ignored, so a failed write does not end the loop either. */
    for (;;) fputs("A hostile module's help, again and again.\n", stdout);
}

#include <velk/boundary.h>

__attribute__((visibility("default"))) VelkErrorHandle entry_point(const VelkChallenge *c, void *s,
                                                                   const VelkSaveSolutionTable *t,
                                                                   VelkHyperparameterText *h) {
    (void)c, (void)s, (void)t, (void)h;
    /* Returns at once, so that only help misbehaves in this module. */
    return 0;
}
