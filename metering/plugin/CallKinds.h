// Which call instructions reach other code.
#pragma once

#include <llvm/IR/InstrTypes.h>
#include <llvm/IR/IntrinsicInst.h>

namespace velk::metering {

// A call that reaches code which may commit or unwind. Intrinsics (memcpy
// included) and inline assembly never reach a metered function.
inline bool isRealCall(const llvm::Instruction &inst) {
    const auto *call = llvm::dyn_cast<llvm::CallBase>(&inst);
    return call != nullptr && !call->isInlineAsm() && !llvm::isa<llvm::IntrinsicInst>(call);
}

}  // namespace velk::metering
