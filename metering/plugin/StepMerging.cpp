#include "StepMerging.h"

#include <llvm/ADT/DenseMap.h>
#include <llvm/ADT/PostOrderIterator.h>
#include <llvm/ADT/SmallPtrSet.h>
#include <llvm/Analysis/LoopInfo.h>
#include <llvm/IR/CFG.h>
#include <llvm/IR/Dominators.h>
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

// Ancestors further up than this are not tried: the walk, and the search of
// the blocks in between, stay cheap in very large functions.
constexpr unsigned kMaxAncestors = 16;

// Whether every way on from `from` reaches `to` within the same iteration of
// `loop` (the whole function when null) with no call on the way. Then `to`
// runs exactly once for each run of `from` that its dominator `from` starts,
// and nothing observes the accumulators in between. Going round the loop,
// leaving it or leaving the function first would break that, as would a call.
bool alwaysReachedWithoutCall(llvm::BasicBlock *from, llvm::BasicBlock *to,
                              const llvm::Loop *loop) {
    llvm::SmallPtrSet<llvm::BasicBlock *, 32> seen{from, to};
    llvm::SmallVector<llvm::BasicBlock *, 32> pending;
    auto follow = [&](llvm::BasicBlock *block) {
        for (llvm::BasicBlock *next : llvm::successors(block)) {
            if (next == to) continue;
            if (loop != nullptr && (next == loop->getHeader() || !loop->contains(next)))
                return false;
            pending.push_back(next);
        }
        return true;
    };
    if (!follow(from)) return false;
    while (!pending.empty()) {
        llvm::BasicBlock *block = pending.pop_back_val();
        if (!seen.insert(block).second) continue;
        if (llvm::succ_empty(block) || makesCall(*block) || !follow(block)) return false;
    }
    return true;
}

// Loop nesting describes every cycle only when each cycle has a single entry.
bool hasIrreducibleCycle(llvm::Function &function, const llvm::DominatorTree &dominators) {
    llvm::DenseMap<const llvm::BasicBlock *, unsigned> postOrderNumber;
    unsigned number = 0;
    for (llvm::BasicBlock *block : llvm::post_order(&function.getEntryBlock()))
        postOrderNumber[block] = number++;
    for (auto [block, blockNumber] : postOrderNumber)
        for (const llvm::BasicBlock *next : llvm::successors(block))
            if (postOrderNumber.lookup(next) >= blockNumber && !dominators.dominates(next, block))
                return true;
    return false;
}

void mergeIntoControlEquivalentDominators(llvm::Function &function,
                                          llvm::DenseMap<llvm::BasicBlock *, BlockPlan *> &planOf,
                                          const llvm::DominatorTree &dominators,
                                          const llvm::LoopInfo &loops) {
    if (hasIrreducibleCycle(function, dominators)) return;

    // Targets are chosen from the original placement. Moves compose in any
    // order: whatever suits a target as its own target suits the blocks
    // merged into it too.
    llvm::SmallVector<std::pair<llvm::BasicBlock *, llvm::BasicBlock *>, 16> moves;
    for (llvm::BasicBlock &block : function) {
        if (planOf[&block]->charge == 0) continue;
        llvm::DomTreeNode *node = dominators.getNode(&block);
        if (node == nullptr) continue;
        llvm::Loop *loop = loops.getLoopFor(&block);
        llvm::BasicBlock *target = nullptr;
        unsigned tried = 0;
        for (llvm::DomTreeNode *up = node->getIDom(); up != nullptr && tried < kMaxAncestors;
             up = up->getIDom(), ++tried) {
            llvm::BasicBlock *candidate = up->getBlock();
            // A call in the candidate would flush this block's charge early;
            // the blocks above it would have it on the way as well.
            if (makesCall(*candidate)) break;
            if (loops.getLoopFor(candidate) == loop &&
                alwaysReachedWithoutCall(candidate, &block, loop))
                target = candidate;
        }
        if (target != nullptr) moves.push_back({&block, target});
    }
    for (auto [block, target] : moves) {
        BlockPlan &from = *planOf[block];
        BlockPlan &into = *planOf[target];
        into.charge += from.charge;
        into.signature ^= from.signature;
        from.charge = 0;
        from.signature = 0;
    }
}

void mergeIntoUnconditionalPredecessors(llvm::Function &function,
                                        llvm::DenseMap<llvm::BasicBlock *, BlockPlan *> &planOf) {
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

}  // namespace

void mergeSteps(llvm::Function &function, llvm::MutableArrayRef<BlockPlan> plans,
                const llvm::DominatorTree &dominators, const llvm::LoopInfo &loops) {
    llvm::DenseMap<llvm::BasicBlock *, BlockPlan *> planOf;
    for (BlockPlan &plan : plans) planOf[plan.block] = &plan;
    mergeIntoControlEquivalentDominators(function, planOf, dominators, loops);
    mergeIntoUnconditionalPredecessors(function, planOf);
}

}  // namespace velk::metering
