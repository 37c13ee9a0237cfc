// What one basic block costs: its fuel charge and its signature constant.
// Both are pure functions of the IR and the function's name, so two builds of
// the same source meter identically.
#pragma once

#include <cstdint>

#include <llvm/ADT/StringRef.h>

namespace llvm {
class BasicBlock;
}

namespace velk::metering {

// Number of instructions in the block that do work of their own. 0 means the
// block has nothing to count and gets no per-block step.
uint64_t blockCharge(const llvm::BasicBlock &block);

// Nonzero 64-bit constant for the block at `blockIndex` (position in the
// function's block list) of the function named `functionName`.
uint64_t blockSignature(llvm::StringRef functionName, unsigned blockIndex);

}  // namespace velk::metering
