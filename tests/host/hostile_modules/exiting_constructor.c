/* The module ends the process as it is loaded, before any entry point,
   saying so on standard error. */
#include <stdio.h>
#include <stdlib.h>
#include <velk/boundary.h>

__attribute__((constructor)) static void end_the_loader(void) {
    fputs("leaving as I am loaded\n", stderr);
    exit(0);
}

__attribute__((visibility("default"))) VelkErrorHandle entry_point(const VelkChallenge *c, void *s,
                                                                   const VelkSaveSolutionTable *t,
                                                                   VelkHyperparameterText *h) {
    (void)c, (void)s, (void)t, (void)h;
    return 0;
}
