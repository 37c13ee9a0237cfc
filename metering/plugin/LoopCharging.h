// Charging a single-block loop once per run of the loop instead of once per
// iteration.
//
// In a loop that makes no call and cannot return from inside, nothing can
// observe the accumulators until control leaves through an exit edge. If the
// header steps an induction variable by a constant, the header has run
// (value - start) / step + 1 times whenever an exit is taken, so its charge
// can be added there: fuel += runs * charge, signature ^= (runs odd ? constant
// : 0). The counters reach the same values as with a step per iteration,
// while the loop body carries no metering work at all.
#pragma once

#include <llvm/ADT/ArrayRef.h>
#include <llvm/ADT/SmallPtrSet.h>

#include "BlockPlan.h"

namespace llvm {
class AllocaInst;
class LoopInfo;
}  // namespace llvm

namespace velk::metering {

struct Accumulators {
    llvm::AllocaInst *fuel;
    llvm::AllocaInst *signature;
};

// Emits the exit-time charges of every loop in `loops` (the nesting of the
// function that `plans` covers, one entry per block) that qualifies, and
// returns the headers so charged: they need no step of their own. The exit
// edges it splits leave `loops` out of date.
llvm::SmallPtrSet<llvm::BasicBlock *, 8> chargeLoopHeadersAtExits(llvm::ArrayRef<BlockPlan> plans,
                                                                  llvm::LoopInfo &loops,
                                                                  const Accumulators &accumulators);

}  // namespace velk::metering
