// The entry frame of a module built with the kit: entry_point reads the
// host's hyperparameter text and calls the author's velk_module_solve behind
// a failure barrier; help prints the author's help text. The shipped module
// keeps its own frame (velk-binary/src/entry_point.cpp), whose code its
// fuel and signature figures were measured with.
#define VELK_MODULE_EXPORTS
#include <velk/boundary.h>
#include <velk/module.h>

#include <cstdio>
#include <cstring>

#include "support/failure.h"
#include "velk-binary/src/hyperparameter_text.h"
#include "velk-binary/src/panic_error.h"

VelkErrorHandle entry_point(const VelkChallenge *challenge, void *callback_state,
                            const VelkSaveSolutionTable *callback_table,
                            VelkHyperparameterText *hyperparameters) noexcept {
    // Any failure, the author's or one a host callback lets escape, becomes
    // the panic error. The map's destructor releases it on every path out.
    try {
        velk::json::Object map;
        const velk::json::Object *present = nullptr;
        if (hyperparameters->capacity != VELK_TEXT_ABSENT) {
            velk_binary::read_hyperparameter_text(*hyperparameters, map);
            present = &map;
        }
        return velk_module_solve(challenge, VelkReporter{callback_state, callback_table},
                                 reinterpret_cast<const VelkHyperparameters *>(present));
    } catch (...) {
        return velk_binary::new_panic_error();
    }
}

// A failure raised here ends the process (noexcept).
void help() noexcept {
    size_t length = std::strlen(velk_module_help_text);
    if (std::fwrite(velk_module_help_text, 1, length, stdout) != length || std::fflush(stdout) != 0)
        velk::raise_failure("failed to write the help text to standard output");
}
