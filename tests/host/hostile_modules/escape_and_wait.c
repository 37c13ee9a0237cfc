/* entry_point leaves a grandchild in a session of its own (out of the
 * solve's process group, its parent gone), spinning forever, and waits. */
#include <unistd.h>
#include <velk/boundary.h>

__attribute__((visibility("default"))) VelkErrorHandle entry_point(const VelkChallenge *c, void *s,
                                                                   const VelkSaveSolutionTable *t,
                                                                   VelkHyperparameterText *h) {
    (void)c, (void)s, (void)t, (void)h;
    if (fork() == 0) {
        setsid();
        if (fork() == 0)
            for (;;) {}
        _exit(0);
    }
    for (;;) pause();
}
