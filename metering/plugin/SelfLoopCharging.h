// Charging a single-block loop once per run of the loop instead of once per
// iteration.
//
// A block that branches back to itself, makes no call and already steps an
// induction variable by a constant runs exactly (exit value - start) / step
// times each time the loop is entered. Its charges are then added at the loop
// exit: fuel += runs * charge, signature ^= (runs odd ? constant : 0). Nothing
// can observe the accumulators inside such a loop, so the counters reach the
// same values as with a step per iteration, while the loop body carries no
// metering work at all.
#pragma once

#include <cstdint>

namespace llvm {
class AllocaInst;
class BasicBlock;
}  // namespace llvm

namespace velk::metering {

struct Accumulators {
    llvm::AllocaInst *fuel;
    llvm::AllocaInst *signature;
};

// Emits the exit-time charge and returns true when `block` is such a loop;
// returns false, changing nothing, otherwise.
bool chargeSelfLoopAtExit(llvm::BasicBlock &block, uint64_t charge, uint64_t signature,
                          const Accumulators &accumulators);

}  // namespace velk::metering
