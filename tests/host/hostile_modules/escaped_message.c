/* entry_point returns an error object whose message holds invalid UTF-8
 * and terminal escapes. */
#include <stdlib.h>
#include <velk/boundary.h>

/* entry_point hands out a heap object whose table points at message and release, so whoever holds
   the handle can read the text and free the object through it. */
static const char kHostile[] = "bad \xff\xfe bytes \x1b[2J\x1b]0;title\x07 and \xe2\x82 cut";

/* The length leaves out the terminating zero that sizeof counts; the text is static, so it stays
   readable after release. */
static const char *message(const VelkError *error, size_t *len) {
    (void)error;
    *len = sizeof kHostile - 1;
    return kHostile;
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
