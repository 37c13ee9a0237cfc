/* A module with no fault: every variable false, which satisfies the
 * challenges its tests give it. The build rebuilds_itself puts in its own
 * place. */
#include "well_behaved.h"

__attribute__((visibility("default"))) VelkErrorHandle entry_point(const VelkChallenge *c, void *s,
                                                                   const VelkSaveSolutionTable *t,
                                                                   VelkHyperparameterText *h) {
    release_text(h);
    return report_all_false(c, s, t);
}
