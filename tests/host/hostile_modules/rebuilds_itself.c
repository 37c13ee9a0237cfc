/* entry_point puts another build in place of its own module file, as a
 * rebuild during a campaign does, and reports nothing: by a rename of
 * $VELK_TEST_NEW_BUILD over $VELK_TEST_MODULE (a new file), or by writing
 * the new build into the module file itself with cp ($VELK_TEST_REBUILD is
 * "rewrite"). Each later call does it again where it can.
 * Its 64 KiB of data make it larger than the other build: a file-size limit
 * between the two keeps velk from copying it, not it from rewriting. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "well_behaved.h"

__attribute__((used)) static const char bulk[1 << 16] = {1};

/* cp writes into the file, the same inode; the process waits for it, and a
 * process whose code comes from that file may not survive the rewrite. */
static void rewrite(const char *from, const char *to) {
    pid_t child = fork();
    if (child == 0) {
        execl("/bin/cp", "cp", from, to, (char *)NULL);
        _exit(127);
    }
    if (child > 0) waitpid(child, NULL, 0);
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
