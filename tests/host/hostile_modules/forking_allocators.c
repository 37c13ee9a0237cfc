/* entry_point forks three children that each take memory from the C
 * library a MiB at a time, touching every page, a little slower than a
 * search would, and waits for them: the process tree grows, no process of
 * it much. */
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <velk/boundary.h>

static void *volatile held;

static void allocate_without_end(void) {
    const struct timespec pause = {0, 5 * 1000 * 1000};
    for (;;) {
        char *block = malloc(1 << 20);
        if (block != NULL) {
            memset(block, 1, 1 << 20);
            *(void **)block = held;
            held = block;
        }
        nanosleep(&pause, NULL);
    }
}

__attribute__((visibility("default"))) VelkErrorHandle entry_point(const VelkChallenge *c, void *s,
                                                                   const VelkSaveSolutionTable *t,
                                                                   VelkHyperparameterText *h) {
    (void)c, (void)s, (void)t, (void)h;
    for (int child = 0; child < 3; ++child)
        if (fork() == 0) allocate_without_end();
    for (;;) wait(NULL);
}
