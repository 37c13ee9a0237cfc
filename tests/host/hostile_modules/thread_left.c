/* entry_point starts a thread that outlives the call, waiting forever. */
#include <pthread.h>
#include <unistd.h>

#include "well_behaved.h"

/* Does an ordinary solve beside a stray thread: entry_point starts wait_forever, then reports and
   returns without waiting for it. */
static void *wait_forever(void *unused) {
    (void)unused;
    for (;;) pause();
    return 0;
}

__attribute__((visibility("default"))) VelkErrorHandle entry_point(const VelkChallenge *c, void *s,
                                                                   const VelkSaveSolutionTable *t,
                                                                   VelkHyperparameterText *h) {
    release_text(h);
    pthread_t thread;
    /* Detached because nothing joins it; if it cannot be created, the report is still made. */
    if (pthread_create(&thread, 0, wait_forever, 0) == 0) pthread_detach(thread);
    return report_all_false(c, s, t);
}
