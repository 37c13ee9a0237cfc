// The module pass: meters every function definition that is not exempt.
#pragma once

#include <llvm/IR/PassManager.h>

namespace velk::metering {

class MeteringPass : public llvm::PassInfoMixin<MeteringPass> {
public:
    llvm::PreservedAnalyses run(llvm::Module &module, llvm::ModuleAnalysisManager &);
    // Metering is part of the program's meaning: it runs at -O0 and on
    // optnone functions too.
    static bool isRequired() { return true; }
};

}  // namespace velk::metering
