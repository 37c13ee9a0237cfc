#include "StepMerging.h"

#include <llvm/ADT/DenseMap.h>
#include <llvm/ADT/PostOrderIterator.h>
#include <llvm/IR/CFG.h>
#include <llvm/IR/Function.h>
#include <llvm/IR/Instructions.h>

#include "CallKinds.h"

namespace velk::metering {
namespace {

bool makesCall(const llvm::BasicBlock &block) {
    for (const llvm::Instruction &inst : block)
        if (isRealCall(inst)) return true;
    return false;
}

}  // namespace

void mergeStepsIntoPredecessors(llvm::Function &function,
                                llvm::MutableArrayRef<BlockPlan> plans) {
    llvm::DenseMap<const llvm::BasicBlock *, BlockPlan *> planOf;
    for (BlockPlan &plan : plans) planOf[plan.block] = &plan;

    // Successors come before predecessors in post-order, except along edges
    // that close a cycle; moving only towards higher numbers means a block
    // has taken in all it will take in before its own step moves on, and
    // never moves around a loop.
    llvm::DenseMap<const llvm::BasicBlock *, unsigned> postOrderNumber;
    llvm::SmallVector<llvm::BasicBlock *, 32> postOrder;
    for (llvm::BasicBlock *block : llvm::post_order(&function.getEntryBlock())) {
        postOrderNumber[block] = postOrder.size();
        postOrder.push_back(block);
    }

    for (llvm::BasicBlock *block : postOrder) {
        BlockPlan &plan = *planOf[block];
        if (plan.charge == 0 || block == &function.getEntryBlock()) continue;
        unsigned number = postOrderNumber[block];
        bool movable = !llvm::pred_empty(block);
        for (llvm::BasicBlock *predecessor : llvm::predecessors(block)) {
            auto *branch = llvm::dyn_cast<llvm::BranchInst>(predecessor->getTerminator());
            auto found = postOrderNumber.find(predecessor);
            if (branch == nullptr || branch->isConditional() || found == postOrderNumber.end() ||
                found->second <= number || makesCall(*predecessor)) {
                movable = false;
                break;
            }
        }
        if (!movable) continue;
        // An unconditional branch has one successor, so each predecessor is
        // listed once.
        for (llvm::BasicBlock *predecessor : llvm::predecessors(block)) {
            BlockPlan &into = *planOf[predecessor];
            into.charge += plan.charge;
            into.signature ^= plan.signature;
        }
        plan.charge = 0;
        plan.signature = 0;
    }
}

}  // namespace velk::metering
