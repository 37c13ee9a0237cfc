// The two globals of a counting build of the solver (its
// counting/flip_count.h), read and set in the process that loaded it: the
// child of a counting run (flip_count.h).
#pragma once

#include <cstdint>

#include "host/run/module.h"
#include "host/run/solve_request.h"

namespace velk::host {

// The counting globals of a loaded counting build.
class CountingGlobals {
public:
    // Looks them up in `module` and sets the set-up-only switch as `mode`
    // asks. Throws ModuleError when `module` is no counting build.
    CountingGlobals(Module &module, FlipCounting mode);
    // The flips the last call counted.
    uint64_t counted() const;

private:
    uint64_t *counted_ = nullptr;
};

}  // namespace velk::host
