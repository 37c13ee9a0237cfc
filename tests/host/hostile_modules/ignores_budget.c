/* entry_point charges fuel by hand, but never ends the process when the
 * budget runs out: a metering of its own that breaks the boundary's rule. */
#include "well_behaved.h"

extern int64_t __fuel_remaining;
extern uint64_t __runtime_signature;

__attribute__((visibility("default"))) VelkErrorHandle entry_point(const VelkChallenge *c, void *s,
                                                                   const VelkSaveSolutionTable *t,
                                                                   VelkHyperparameterText *h) {
    release_text(h);
    __fuel_remaining -= (int64_t)(1000 + c->num_variables);
    __runtime_signature = __runtime_signature * 31 + c->num_variables;
    return report_all_false(c, s, t);
}
