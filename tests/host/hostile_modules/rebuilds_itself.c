/* entry_point puts another build in place of its own module file, as a
 * rebuild during a campaign does, and reports nothing: by a rename of
 * $VELK_TEST_NEW_BUILD over $VELK_TEST_MODULE (a new file), or by writing
 * the new build's bytes into the module file itself ($VELK_TEST_REBUILD is
 * "rewrite"), as cp does. Each later call does it again where it can. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "well_behaved.h"

static void rewrite(const char *from, const char *to) {
    int source = open(from, O_RDONLY);
    int target = open(to, O_WRONLY | O_TRUNC);
    char buffer[1 << 16];
    ssize_t got;
    while (source >= 0 && target >= 0 && (got = read(source, buffer, sizeof buffer)) > 0)
        if (write(target, buffer, (size_t)got) != got) break;
    if (source >= 0) close(source);
    if (target >= 0) close(target);
}

__attribute__((visibility("default"))) VelkErrorHandle entry_point(const VelkChallenge *c, void *s,
                                                                   const VelkSaveSolutionTable *t,
                                                                   VelkHyperparameterText *h) {
    (void)c, (void)s, (void)t;
    release_text(h);
    const char *how = getenv("VELK_TEST_REBUILD");
    const char *from = getenv("VELK_TEST_NEW_BUILD");
    const char *to = getenv("VELK_TEST_MODULE");
    if (how == NULL || from == NULL || to == NULL) return 0;
    if (strcmp(how, "rewrite") == 0)
        rewrite(from, to);
    else
        rename(from, to);
    return 0;
}
