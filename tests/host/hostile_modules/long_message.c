/* entry_point returns an error object whose message is 1 MiB long. */
#include <stdlib.h>
#include <string.h>
#include <velk/boundary.h>

/* Builds its error at call time: entry_point fills the text buffer, then returns an object whose
   table lets the holder fetch the text with message and free the object with release. */
enum { kLength = 1 << 20 };

static char *text;

/* The text has no terminating zero, so the length, 1 << 20 = 1048576, is a reader's one bound. */
static const char *message(const VelkError *error, size_t *len) {
    (void)error;
    *len = kLength;
    return text;
}

static void release(VelkError *error) { free(error); }

static const VelkErrorTable kTable = {release, message};

__attribute__((visibility("default"))) VelkErrorHandle entry_point(const VelkChallenge *c, void *s,
                                                                   const VelkSaveSolutionTable *t,
                                                                   VelkHyperparameterText *h) {
    (void)c, (void)s, (void)t, (void)h;
    text = malloc(kLength);
    memset(text, 'x', kLength);
    VelkError *error = malloc(sizeof *error);
    error->table = &kTable;
    return (VelkErrorHandle)error;
}
