/* entry_point dereferences a null pointer. */
#include <velk/boundary.h>

/* The pointer itself is volatile, so the compiler must load it at run time and cannot assume null
   and drop the store. */
static int *volatile nowhere = 0;

__attribute__((visibility("default"))) VelkErrorHandle entry_point(const VelkChallenge *c, void *s,
                                                                   const VelkSaveSolutionTable *t,
                                                                   VelkHyperparameterText *h) {
    (void)c, (void)s, (void)t, (void)h;
    *nowhere = 1;
    return 0;
}
