// Moving a block's step into its predecessors.
//
// When every predecessor of a block ends in an unconditional branch to it
// and makes no call, entering a predecessor means entering the block next
// with nothing in between that could observe the accumulators. The block's
// charge and constant can then be added by the predecessors' steps instead:
// the counters reach the same values wherever they are read, with one step
// fewer on every path through the block (the join after an if/else, for
// instance).
#pragma once

#include <llvm/ADT/ArrayRef.h>

#include "BlockPlan.h"

namespace llvm {
class Function;
}

namespace velk::metering {

// `plans` holds one entry per block of `function`, in any order.
void mergeStepsIntoPredecessors(llvm::Function &function,
                                llvm::MutableArrayRef<BlockPlan> plans);

}  // namespace velk::metering
