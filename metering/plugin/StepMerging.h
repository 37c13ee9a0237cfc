// Moving block steps to where fewer of them run, without changing any count
// that can be observed.
//
// The accumulators are observed only at flushes, that is at real calls and at
// function exits. A block's charge and constant may therefore be added by
// another block's step when the two run equally often and no flush can come
// between them:
//  - into a dominating block from which every way on reaches it within the
//    same loop iteration, with no call on the way (the join after an if/else
//    into the branch, a loop's only latch into its header);
//  - into its predecessors when each of them ends in an unconditional branch
//    to it and makes no call.
#pragma once

#include <llvm/ADT/ArrayRef.h>

#include "BlockPlan.h"

namespace llvm {
class DominatorTree;
class Function;
class LoopInfo;
}  // namespace llvm

namespace velk::metering {

// `plans` holds one entry per block of `function`, in any order;
// `dominators` and `loops` describe the function's control flow.
void mergeSteps(llvm::Function &function, llvm::MutableArrayRef<BlockPlan> plans,
                const llvm::DominatorTree &dominators, const llvm::LoopInfo &loops);

}  // namespace velk::metering
