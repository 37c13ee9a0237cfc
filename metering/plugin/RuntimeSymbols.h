// The metering runtime's symbols as seen from an instrumented module.
#pragma once

#include <llvm/IR/DerivedTypes.h>

namespace llvm {
class Function;
class GlobalVariable;
class Module;
}  // namespace llvm

namespace velk::metering {

struct RuntimeSymbols {
    // Per-thread counters: hidden, defined by the runtime in the same module.
    llvm::GlobalVariable *threadFuelUsed;
    llvm::GlobalVariable *threadSignature;
    // void __commit_tls(void)
    llvm::Function *commit;
    // Memory counters the host reads: exported by the runtime.
    llvm::GlobalVariable *currentMemory;
    llvm::GlobalVariable *totalMemory;
    llvm::GlobalVariable *peakMemory;
};

// Declares whatever the module lacks and adjusts declarations it already has.
// A clashing declaration (wrong type, a counter that is not thread-local) is a
// fatal error: instrumenting against it would corrupt the counters.
RuntimeSymbols getOrDeclareRuntimeSymbols(llvm::Module &module);

}  // namespace velk::metering
