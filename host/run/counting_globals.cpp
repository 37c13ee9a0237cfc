/*
 * Looks up two variables in a loaded module and accesses them through raw pointers, so the module
 * must stay loaded while the object is in use.
 */
#include "host/run/counting_globals.h"

#include "host/formats/escaped_text.h"
#include "satisfiability/sat_maximize/counting/flip_count.h"

namespace velk::host {

namespace counting = velk_algorithms::satisfiability::sat_maximize;

CountingGlobals::CountingGlobals(Module &module, FlipCounting mode) {
    counted_ = static_cast<uint64_t *>(module.symbol(counting::kCountedFlipsName));
    auto *set_up_only = static_cast<uint8_t *>(module.symbol(counting::kCountSetUpOnlyName));
    // Both symbols are checked before either is written, so a module lacking one is left unchanged
    // when this throws.
    if (counted_ == nullptr || set_up_only == nullptr)
        throw ModuleError(
            "module " + escaped(module.path()) + " is no counting build: it does not export " +
            counting::kCountedFlipsName + " and " + counting::kCountSetUpOnlyName + ".");
    *set_up_only = mode == FlipCounting::SetUpOnly ? 1 : 0;
    *counted_ = 0;
}

uint64_t CountingGlobals::counted() const { return *counted_; }

}  // namespace velk::host
