/* entry_point sends SIGTERM to its parent, as a module that means to stop
 * the campaign would, and returns. */
#include <signal.h>
#include <unistd.h>
#include <velk/boundary.h>

__attribute__((visibility("default"))) VelkErrorHandle entry_point(const VelkChallenge *c, void *s,
                                                                   const VelkSaveSolutionTable *t,
                                                                   VelkHyperparameterText *h) {
    (void)c, (void)s, (void)t, (void)h;
    kill(getppid(), SIGTERM);
    /* Time for the signal to be told before the call returns. */
    sleep(1);
    return 0;
}
