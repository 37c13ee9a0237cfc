// What the instrumenter will charge on entering one block.
#pragma once

#include <cstdint>

namespace llvm {
class BasicBlock;
}

namespace velk::metering {

struct BlockPlan {
    llvm::BasicBlock *block;
    uint64_t charge;     // 0: no step
    uint64_t signature;  // XOR of the constants this step stands for
};

}  // namespace velk::metering
