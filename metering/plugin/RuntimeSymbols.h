// The metering runtime's symbols as seen from an instrumented module. Each is
// declared on first use, or taken over from the module's own declaration.
// A clashing declaration (wrong type, a counter that is not thread-local) is
// an error of the compilation: instrumenting against it would corrupt the
// counters, so the pass checks for clashes before it takes any symbol.
#pragma once

namespace llvm {
class Function;
class GlobalVariable;
class Module;
}  // namespace llvm

namespace velk::metering {

class RuntimeSymbols {
public:
    explicit RuntimeSymbols(llvm::Module &module) : module_(module) {}

    // Reports each of the module's declarations that clashes with the
    // runtime's through the context's diagnostics; true when there was one.
    // The accessors below require that there was none.
    bool diagnoseClashes() const;

    // Per-thread counters: hidden, defined by the runtime in the same module.
    llvm::GlobalVariable *threadFuelUsed();
    llvm::GlobalVariable *threadSignature();
    // void (void): flushes the thread's counters (boundary::kCommitThreadCounters).
    llvm::Function *commit();
    // Memory counters the host reads: exported by the runtime.
    llvm::GlobalVariable *currentMemory();
    llvm::GlobalVariable *totalMemory();
    llvm::GlobalVariable *peakMemory();

private:
    llvm::Module &module_;
    llvm::GlobalVariable *threadFuelUsed_ = nullptr;
    llvm::GlobalVariable *threadSignature_ = nullptr;
    llvm::Function *commit_ = nullptr;
    llvm::GlobalVariable *currentMemory_ = nullptr;
    llvm::GlobalVariable *totalMemory_ = nullptr;
    llvm::GlobalVariable *peakMemory_ = nullptr;
};

}  // namespace velk::metering
