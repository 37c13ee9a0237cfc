// The module's exports: entry_point solves one challenge behind a failure
// barrier; help prints the algorithm's help text.
#include <velk/boundary.h>

#include <exception>

#include "hyperparameter_text.h"
#include "panic_error.h"
#include "satisfiability/sat_maximize/mod.h"

namespace sat_maximize = velk_algorithms::satisfiability::sat_maximize;

#define VELK_EXPORT extern "C" __attribute__((visibility("default")))

VELK_EXPORT VelkErrorHandle entry_point(const VelkChallenge *challenge, void *callback_state,
                                        const VelkSaveSolutionTable *callback_table,
                                        VelkHyperparameterText *hyperparameters) {
    // Any failure, ours or one a host callback lets escape, becomes the panic
    // error. The map's destructor releases it on every path out of the try.
    try {
        velk::json::Object map;
        const velk::json::Object *present = nullptr;
        if (hyperparameters->capacity != VELK_TEXT_ABSENT) {
            velk_binary::read_hyperparameter_text(*hyperparameters, map);
            present = &map;
        }
        return sat_maximize::solve_challenge(challenge, {callback_state, callback_table}, present);
    } catch (...) {
        return velk_binary::new_panic_error();
    }
}

// No failure leaves help: one raised inside ends the process.
VELK_EXPORT void help() noexcept { sat_maximize::help(); }
