/* entry_point writes a line on standard output, which belongs to the host
 * (fuel exhaustion's signature line aside). */
#include <stdio.h>

#include "well_behaved.h"

__attribute__((visibility("default"))) VelkErrorHandle entry_point(const VelkChallenge *c, void *s,
                                                                   const VelkSaveSolutionTable *t,
                                                                   VelkHyperparameterText *h) {
    release_text(h);
    puts("solving");
    return report_all_false(c, s, t);
}
