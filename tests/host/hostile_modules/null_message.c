/* entry_point returns an error object whose message is a null pointer. */
#include <stdlib.h>
#include <velk/boundary.h>

/* Returns an error whose message gives no text; the object itself is allocated per call and freed
   by release. */
static const char *message(const VelkError *error, size_t *len) {
    (void)error;
    *len = 12;
    /* The length is 12 all the same, so a reader has to test the pointer, not the length. */
    return NULL;
}

static void release(VelkError *error) { free(error); }

static const VelkErrorTable kTable = {release, message};

__attribute__((visibility("default"))) VelkErrorHandle entry_point(const VelkChallenge *c, void *s,
                                                                   const VelkSaveSolutionTable *t,
                                                                   VelkHyperparameterText *h) {
    (void)c, (void)s, (void)t, (void)h;
    VelkError *error = malloc(sizeof *error);
    error->table = &kTable;
    return (VelkErrorHandle)error;
}
