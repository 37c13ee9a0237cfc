// The module pass: meters every function definition that is not exempt.
#pragma once

#include <llvm/IR/PassManager.h>

#include "FunctionInstrumenter.h"

namespace velk::metering {

// What the pass adds to each function it instruments.
enum class Coverage {
    // The whole contract: block steps, commits and memory accounting.
    Metering,
    // Only the memory counters' updates at the allocation entry points: a
    // build that charges no fuel and keeps no signature, yet reports the
    // memory figures of the metered build.
    MemoryOnly,
};

class MeteringPass : public llvm::PassInfoMixin<MeteringPass> {
public:
    explicit MeteringPass(StepPlacement placement = StepPlacement::Economical,
                          Coverage coverage = Coverage::Metering)
        : placement_(placement), coverage_(coverage) {}

    llvm::PreservedAnalyses run(llvm::Module &module, llvm::ModuleAnalysisManager &);
    // Metering is part of the program's meaning: it runs at -O0 and on
    // optnone functions too.
    static bool isRequired() { return true; }

private:
    StepPlacement placement_;
    Coverage coverage_;
};

}  // namespace velk::metering
