/* entry_point writes junk to every descriptor from 3 up, without end: the
 * host's own pipes among them. */
#include <string.h>
#include <unistd.h>
#include <velk/boundary.h>

__attribute__((visibility("default"))) VelkErrorHandle entry_point(const VelkChallenge *c, void *s,
                                                                   const VelkSaveSolutionTable *t,
                                                                   VelkHyperparameterText *h) {
    (void)c, (void)s, (void)t, (void)h;
    static char junk[1 << 16];
    memset(junk, 'R', sizeof junk);
    for (;;)
        for (int fd = 3; fd < 64; ++fd) (void)!write(fd, junk, sizeof junk);
}
