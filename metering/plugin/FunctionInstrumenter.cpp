#include "FunctionInstrumenter.h"

#include <cstdint>
#include <optional>

#include <llvm/ADT/SmallVector.h>
#include <llvm/Analysis/LoopInfo.h>
#include <llvm/IR/Dominators.h>
#include <llvm/IR/Function.h>
#include <llvm/IR/IRBuilder.h>
#include <llvm/IR/Instructions.h>

#include "BlockCost.h"
#include "BlockPlan.h"
#include "CallKinds.h"
#include "LoopCharging.h"
#include "MemoryAccounting.h"
#include "RuntimeSymbols.h"
#include "StepMerging.h"

namespace velk::metering {
namespace {

class Instrumenter {
public:
    Instrumenter(llvm::Function &function, RuntimeSymbols &symbols, StepPlacement placement,
                 llvm::FunctionAnalysisManager &analyses)
        : function_(function),
          symbols_(symbols),
          placement_(placement),
          analyses_(analyses),
          i64_(llvm::Type::getInt64Ty(function.getContext())) {}

    void run() {
        // Costs are taken from the code as written, before any of ours is added.
        llvm::SmallVector<BlockPlan, 16> plans;
        unsigned index = 0;
        bool anyCharge = false;
        for (llvm::BasicBlock &block : function_) {
            uint64_t charge = blockCharge(block);
            // The index advances for uncharged blocks too, so a block's constant depends on its
            // position in the whole function, not on how many charged blocks precede it.
            uint64_t signature = charge != 0 ? blockSignature(function_.getName(), index) : 0;
            plans.push_back({&block, charge, signature});
            anyCharge |= charge != 0;
            ++index;
        }

        bool economical = placement_ == StepPlacement::Economical;
        // Both are read before any block of ours is added; adding the
        // accumulators leaves the control flow they describe unchanged.
        llvm::DominatorTree *dominators = nullptr;
        llvm::LoopInfo *loops = nullptr;
        if (economical) {
            dominators = &analyses_.getResult<llvm::DominatorTreeAnalysis>(function_);
            loops = &analyses_.getResult<llvm::LoopAnalysis>(function_);
            mergeSteps(function_, plans, *dominators, *loops);
        }

        // With no charged block the accumulators would only ever hold zero.
        std::optional<llvm::BasicBlock::iterator> entryStep;
        // entryStep has a value only when anyCharge is set, which was settled before merging. The
        // dereference for the entry block therefore relies on merging never giving a charge to a
        // function that had none.
        if (anyCharge) entryStep = createAccumulators();
        llvm::SmallPtrSet<llvm::BasicBlock *, 8> chargedAtExits;
        if (economical && anyCharge)
            chargedAtExits =
                chargeLoopHeadersAtExits(plans, *loops, {fuelAccumulator_, signatureAccumulator_});

        // Walking the plans instead of the function passes over the blocks that splitting loop
        // exit edges may have added. Those hold only exit charges and a branch, so they need
        // neither a step nor a flush.
        for (const BlockPlan &plan : plans) {
            llvm::BasicBlock &block = *plan.block;
            if (plan.charge != 0 && !chargedAtExits.contains(&block)) {
                llvm::BasicBlock::iterator at =
                    &block == &function_.getEntryBlock() ? *entryStep : block.getFirstInsertionPt();
                if (at != block.end()) emitBlockStep(&*at, plan.charge, plan.signature);
            }
            // This has to follow the step. If the entry block begins with a call, the flush goes
            // in front of the same instruction that entryStep names, and a step emitted afterwards
            // would land behind that flush. Blocks without a charge come here as well, because
            // they may carry charges from their predecessors and their returns still need a
            // commit.
            instrumentExits(block, anyCharge);
        }
    }

private:
    // Returns where the entry block's own step goes: after the zeroing stores.
    llvm::BasicBlock::iterator createAccumulators() {
        llvm::BasicBlock &entry = function_.getEntryBlock();
        // At the top of the entry block the slots and their zeroing dominate every step and flush,
        // whichever path control takes.
        llvm::IRBuilder<> builder(&entry, entry.begin());
        fuelAccumulator_ = builder.CreateAlloca(i64_, nullptr, "velk.fuel.acc");
        signatureAccumulator_ = builder.CreateAlloca(i64_, nullptr, "velk.sig.acc");
        builder.CreateStore(builder.getInt64(0), fuelAccumulator_);
        llvm::StoreInst *last = builder.CreateStore(builder.getInt64(0), signatureAccumulator_);
        return std::next(last->getIterator());
    }

    // Fuel adds up while signatures cancel in pairs. Blocks with charges 5 and 3 and constants
    // 0110 and 0011 (binary) leave fuel 8 and signature 0101; running the first block once more
    // gives fuel 13 and signature 0011.
    void emitBlockStep(llvm::Instruction *before, uint64_t charge, uint64_t signature) {
        llvm::IRBuilder<> builder(before);
        llvm::Value *fuel = builder.CreateLoad(i64_, fuelAccumulator_);
        builder.CreateStore(builder.CreateAdd(fuel, builder.getInt64(charge)), fuelAccumulator_);
        llvm::Value *sig = builder.CreateLoad(i64_, signatureAccumulator_);
        builder.CreateStore(builder.CreateXor(sig, builder.getInt64(signature)),
                            signatureAccumulator_);
    }

    // Moves the charges instead of copying them: with 100 in the thread's fuel counter and 8 held
    // locally, the counter becomes 108 and the slot 0. Without the closing stores the next flush
    // on the path would count the same 8 again. The thread counters are loaded afresh each time,
    // since a callee may have changed them since the last flush.
    void emitFlush(llvm::Instruction *before) {
        llvm::IRBuilder<> builder(before);
        llvm::Value *fuel = builder.CreateLoad(i64_, fuelAccumulator_, "velk.fuel");
        llvm::Value *threadFuel = builder.CreateLoad(i64_, symbols_.threadFuelUsed());
        builder.CreateStore(builder.CreateAdd(threadFuel, fuel), symbols_.threadFuelUsed());
        llvm::Value *sig = builder.CreateLoad(i64_, signatureAccumulator_, "velk.sig");
        llvm::Value *threadSig = builder.CreateLoad(i64_, symbols_.threadSignature());
        builder.CreateStore(builder.CreateXor(threadSig, sig), symbols_.threadSignature());
        builder.CreateStore(builder.getInt64(0), fuelAccumulator_);
        builder.CreateStore(builder.getInt64(0), signatureAccumulator_);
    }

    void emitCommit(llvm::Instruction *before) {
        llvm::IRBuilder<> builder(before);
        // Marked as not throwing, so a plain call is enough and no unwind path has to be built for
        // it.
        builder.CreateCall(symbols_.commit())->setDoesNotThrow();
    }

    // Only code at a block's start (its step, loops' exit charges) refills
    // the accumulators, so after the first flush in a block the later ones in
    // it would move zeros.
    void instrumentExits(llvm::BasicBlock &block, bool hasAccumulators) {
        bool mayHoldCharges = hasAccumulators;
        auto flushIfNeeded = [&](llvm::Instruction *before) {
            if (!mayHoldCharges) return;
            emitFlush(before);
            mayHoldCharges = false;
        };

        llvm::CallInst *mustTailCall = block.getTerminatingMustTailCall();
        llvm::SmallVector<llvm::Instruction *, 8> sites;
        for (llvm::Instruction &inst : block)
            if (isRealCall(inst) || llvm::isa<llvm::ReturnInst>(inst) ||
                llvm::isa<llvm::ResumeInst>(inst))
                sites.push_back(&inst);

        for (llvm::Instruction *site : sites) {
            if (llvm::isa<llvm::ResumeInst>(site)) {
                // Unwinding out: hand the charges on, commit nothing.
                flushIfNeeded(site);
            } else if (llvm::isa<llvm::ReturnInst>(site)) {
                // After a musttail call nothing may precede the return; the
                // commit went in front of that call.
                if (mustTailCall != nullptr) continue;
                flushIfNeeded(site);
                emitCommit(site);
            } else {
                auto *call = llvm::cast<llvm::CallBase>(site);
                std::optional<AllocationCall> kind = classifyAllocationCall(*call);
                // The allocation entry points are the host's own code: they
                // commit nothing and call no metered function, so the
                // charges need not reach the thread's counters before them
                // (the set-up makes millions of these calls). An unwinding
                // out of one still hands them on at the resume.
                if (!kind || call == mustTailCall) flushIfNeeded(call);
                if (call == mustTailCall) emitCommit(call);
                if (kind) emitMemoryAccounting(*call, *kind, symbols_);
            }
        }
    }

    llvm::Function &function_;
    RuntimeSymbols &symbols_;
    StepPlacement placement_;
    llvm::FunctionAnalysisManager &analyses_;
    llvm::Type *i64_;
    llvm::AllocaInst *fuelAccumulator_ = nullptr;
    llvm::AllocaInst *signatureAccumulator_ = nullptr;
};

}  // namespace

void instrumentFunction(llvm::Function &function, RuntimeSymbols &symbols, StepPlacement placement,
                        llvm::FunctionAnalysisManager &analyses) {
    Instrumenter(function, symbols, placement, analyses).run();
}

}  // namespace velk::metering
