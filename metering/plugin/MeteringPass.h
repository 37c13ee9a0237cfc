// The module pass: meters every function definition that is not exempt.
#pragma once

#include <llvm/IR/PassManager.h>

#include "FunctionInstrumenter.h"

namespace velk::metering {

class MeteringPass : public llvm::PassInfoMixin<MeteringPass> {
public:
    explicit MeteringPass(StepPlacement placement = StepPlacement::Economical)
        : placement_(placement) {}

    llvm::PreservedAnalyses run(llvm::Module &module, llvm::ModuleAnalysisManager &);
    // Metering is part of the program's meaning: it runs at -O0 and on
    // optnone functions too.
    static bool isRequired() { return true; }

private:
    StepPlacement placement_;
};

}  // namespace velk::metering
