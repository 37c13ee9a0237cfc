#include "LoopCharging.h"

#include <map>
#include <optional>
#include <utility>

#include <llvm/ADT/DenseMap.h>
#include <llvm/Analysis/LoopInfo.h>
#include <llvm/IR/Constants.h>
#include <llvm/IR/DataLayout.h>
#include <llvm/IR/Dominators.h>
#include <llvm/IR/IRBuilder.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/Module.h>
#include <llvm/IR/Operator.h>
#include <llvm/Support/MathExtras.h>
#include <llvm/Transforms/Utils/BasicBlockUtils.h>

#include "CallKinds.h"

namespace velk::metering {
namespace {

// value = start + step * (header runs - 1), in 64-bit two's complement.
struct InductionVariable {
    llvm::PHINode *value;
    llvm::Value *start;
    uint64_t step;  // nonzero
};

struct ChargedLoop {
    InductionVariable iv;
    uint64_t charge;
    uint64_t signature;
};

bool isSixtyFourBitValue(llvm::Type *type, const llvm::DataLayout &layout) {
    if (type->isIntegerTy(64)) return true;
    return type->isPointerTy() && layout.getTypeSizeInBits(type) == 64 &&
           layout.getIndexTypeSizeInBits(type) == 64;
}

std::optional<uint64_t> constantStep(const llvm::PHINode &phi, const llvm::Value *next,
                                     const llvm::DataLayout &layout) {
    if (const auto *op = llvm::dyn_cast<llvm::BinaryOperator>(next)) {
        auto constantOperand = [&](unsigned index) -> std::optional<uint64_t> {
            if (const auto *c = llvm::dyn_cast<llvm::ConstantInt>(op->getOperand(index)))
                return c->getZExtValue();
            return std::nullopt;
        };
        if (op->getOpcode() == llvm::Instruction::Add) {
            if (op->getOperand(0) == &phi) return constantOperand(1);
            if (op->getOperand(1) == &phi) return constantOperand(0);
        }
        if (op->getOpcode() == llvm::Instruction::Sub && op->getOperand(0) == &phi)
            if (std::optional<uint64_t> subtrahend = constantOperand(1)) return 0 - *subtrahend;
        return std::nullopt;
    }
    if (const auto *gep = llvm::dyn_cast<llvm::GEPOperator>(next);
        gep != nullptr && gep->getPointerOperand() == &phi) {
        llvm::APInt offset(64, 0);
        if (gep->accumulateConstantOffset(layout, offset)) return offset.getZExtValue();
    }
    return std::nullopt;
}

std::optional<InductionVariable> findInductionVariable(const llvm::Loop &loop) {
    llvm::BasicBlock *header = loop.getHeader();
    llvm::BasicBlock *latch = loop.getLoopLatch();
    if (latch == nullptr) return std::nullopt;
    const llvm::DataLayout &layout = header->getModule()->getDataLayout();
    std::optional<InductionVariable> found;
    for (llvm::PHINode &phi : header->phis()) {
        if (!isSixtyFourBitValue(phi.getType(), layout)) continue;
        auto *next = llvm::dyn_cast<llvm::Instruction>(phi.getIncomingValueForBlock(latch));
        if (next == nullptr || !loop.contains(next)) continue;
        // One start value for every way into the loop, defined before it.
        llvm::Value *start = nullptr;
        bool singleStart = true;
        for (unsigned i = 0; i < phi.getNumIncomingValues(); ++i) {
            if (loop.contains(phi.getIncomingBlock(i))) continue;
            llvm::Value *incoming = phi.getIncomingValue(i);
            if (start != nullptr && start != incoming) singleStart = false;
            start = incoming;
        }
        // An undefined start would make the run count undefined too.
        if (!singleStart || start == nullptr || llvm::isa<llvm::UndefValue>(start)) continue;
        if (const auto *startInst = llvm::dyn_cast<llvm::Instruction>(start);
            startInst != nullptr && loop.contains(startInst))
            continue;
        std::optional<uint64_t> step = constantStep(phi, next, layout);
        if (!step || *step == 0) continue;
        InductionVariable candidate{&phi, start, *step};
        // A unit step makes the run count a plain difference.
        if (*step == 1 || *step == ~uint64_t{0}) return candidate;
        if (!found) found = candidate;
    }
    return found;
}

// Nothing inside may observe the accumulators or leave but by an exit edge
// of a plain branch, where the charge is added.
bool isClosedLoop(const llvm::Loop &loop) {
    for (const llvm::BasicBlock *block : loop.blocks()) {
        const llvm::Instruction *terminator = block->getTerminator();
        if (llvm::isa<llvm::ReturnInst>(terminator) || llvm::isa<llvm::ResumeInst>(terminator))
            return false;
        if (!llvm::isa<llvm::BranchInst>(terminator) &&
            !llvm::isa<llvm::UnreachableInst>(terminator))
            return false;
        for (const llvm::Instruction &inst : *block)
            if (isRealCall(inst)) return false;
    }
    return true;
}

uint64_t inverseModulo2To64(uint64_t odd) {
    uint64_t inverse = odd;  // right in the low 3 bits; each step doubles that
    for (int i = 0; i < 5; ++i) inverse *= 2 - odd * inverse;
    return inverse;
}

// (value - start) / step + 1, exact for every realistic run count: below
// 2^64 for odd steps, below 2^(64 - trailing zeros of step) otherwise.
llvm::Value *emitHeaderRuns(llvm::IRBuilder<> &builder, const InductionVariable &iv) {
    llvm::Type *i64 = builder.getInt64Ty();
    auto asInteger = [&](llvm::Value *value) {
        return value->getType()->isPointerTy() ? builder.CreatePtrToInt(value, i64) : value;
    };
    llvm::Value *steps = builder.CreateSub(asInteger(iv.value), asInteger(iv.start));
    unsigned shift = llvm::countTrailingZeros(iv.step);
    uint64_t oddPart = iv.step >> shift;
    if (shift != 0) steps = builder.CreateLShr(steps, shift);
    if (oddPart != 1)
        steps = builder.CreateMul(steps, builder.getInt64(inverseModulo2To64(oddPart)));
    if (shift != 0) steps = builder.CreateAnd(steps, builder.getInt64(~uint64_t{0} >> shift));
    return builder.CreateAdd(steps, builder.getInt64(1), "velk.loop.runs");
}

void emitCharge(llvm::BasicBlock &landing, const ChargedLoop &loop,
                const Accumulators &accumulators) {
    llvm::IRBuilder<> builder(&*landing.getFirstInsertionPt());
    llvm::Type *i64 = builder.getInt64Ty();
    llvm::Value *runs = emitHeaderRuns(builder, loop.iv);
    llvm::Value *fuel = builder.CreateLoad(i64, accumulators.fuel);
    builder.CreateStore(
        builder.CreateAdd(fuel, builder.CreateMul(runs, builder.getInt64(loop.charge))),
        accumulators.fuel);
    // An even number of runs cancels the header's constant out.
    llvm::Value *odd = builder.CreateAnd(runs, builder.getInt64(1));
    llvm::Value *sig = builder.CreateLoad(i64, accumulators.signature);
    builder.CreateStore(
        builder.CreateXor(sig, builder.CreateMul(odd, builder.getInt64(loop.signature))),
        accumulators.signature);
}

}  // namespace

llvm::SmallPtrSet<llvm::BasicBlock *, 8> chargeLoopHeadersAtExits(
    llvm::ArrayRef<BlockPlan> plans, llvm::LoopInfo &loops, const Accumulators &accumulators) {
    llvm::DenseMap<const llvm::BasicBlock *, const BlockPlan *> planOf;
    for (const BlockPlan &plan : plans) planOf[plan.block] = &plan;

    // Decided on the unchanged function; the edges are split afterwards, once
    // each, shared by the nested loops that leave through the same edge.
    std::vector<std::pair<ChargedLoop, llvm::SmallVector<llvm::Loop::Edge, 4>>> charged;
    llvm::SmallPtrSet<llvm::BasicBlock *, 8> headers;
    for (llvm::Loop *loop : loops.getLoopsInPreorder()) {
        const BlockPlan &plan = *planOf[loop->getHeader()];
        // Single-block loops only: in longer bodies, keeping the start value
        // live through the loop and the run count at every exit cost the
        // solver more (spills, exit work) than the steps saved.
        if (plan.charge == 0 || loop->getNumBlocks() != 1 || !isClosedLoop(*loop)) continue;
        std::optional<InductionVariable> iv = findInductionVariable(*loop);
        if (!iv) continue;
        llvm::SmallVector<llvm::Loop::Edge, 4> exits;
        loop->getExitEdges(exits);
        charged.push_back({ChargedLoop{*iv, plan.charge, plan.signature}, std::move(exits)});
        headers.insert(loop->getHeader());
    }

    std::map<std::pair<const llvm::BasicBlock *, const llvm::BasicBlock *>, llvm::BasicBlock *>
        landings;
    for (auto &[loop, exits] : charged)
        for (auto [from, to] : exits) {
            llvm::BasicBlock *&landing = landings[{from, to}];
            if (landing == nullptr) {
                auto *exiting = const_cast<llvm::BasicBlock *>(from);
                auto *exit = const_cast<llvm::BasicBlock *>(to);
                landing =
                    exit->getSinglePredecessor() == exiting ? exit : llvm::SplitEdge(exiting, exit);
            }
            emitCharge(*landing, loop, accumulators);
        }
    return headers;
}

}  // namespace velk::metering
