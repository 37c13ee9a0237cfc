/* entry_point takes a block through the allocation entry points and never
 * releases it. */
#include "well_behaved.h"

__attribute__((visibility("default"))) VelkErrorHandle entry_point(const VelkChallenge *c, void *s,
                                                                   const VelkSaveSolutionTable *t,
                                                                   VelkHyperparameterText *h) {
    release_text(h);
    if (velk_alloc(64, 8) == 0) velk_alloc_error(64, 8);
    return report_all_false(c, s, t);
}
