/*
 * Replaces the metering of a single-block loop's iterations with arithmetic placed on its exit
 * path. chargeSelfLoopAtExit checks the loop's shape, findInductionVariable picks a phi whose step
 * constantStep can read, and emitRunCount turns that phi's final value into a run count, which
 * then scales both charges. All the tests come before the first change to the IR, so a refusal
 * leaves the function as it was.
 */
#include "SelfLoopCharging.h"

#include <optional>

#include <llvm/IR/Constants.h>
#include <llvm/IR/DataLayout.h>
#include <llvm/IR/IRBuilder.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/Module.h>
#include <llvm/IR/Operator.h>
#include <llvm/Support/MathExtras.h>
#include <llvm/Transforms/Utils/BasicBlockUtils.h>

#include "CallKinds.h"

namespace velk::metering {
namespace {

// value = start + step * iterations, in 64-bit two's complement.
struct InductionVariable {
    llvm::Value *start;
    // On exit this is the value after the last iteration's step, so it counts that iteration too:
    // start 0, step 4 and ten runs leave 40.
    llvm::Value *next;  // the value fed back along the loop edge
    uint64_t step;      // nonzero
};

// A pointer needs a 64-bit index type as well as a 64-bit size, because constantStep accumulates
// GEP offsets in a 64-bit APInt and LLVM requires the widths to match.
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
        // Addition commutes, so the phi may be either operand. For subtraction only phi - constant
        // is a step; constant - phi changes sign each time round.
        if (op->getOpcode() == llvm::Instruction::Add) {
            if (op->getOperand(0) == &phi) return constantOperand(1);
            if (op->getOperand(1) == &phi) return constantOperand(0);
        }
        // A downward step is kept as its two's complement: subtracting 4 gives 2^64 - 4.
        if (op->getOpcode() == llvm::Instruction::Sub && op->getOperand(0) == &phi)
            if (std::optional<uint64_t> subtrahend = constantOperand(1)) return 0 - *subtrahend;
        return std::nullopt;
    }
    if (const auto *gep = llvm::dyn_cast<llvm::GEPOperator>(next);
        gep != nullptr && gep->getPointerOperand() == &phi) {
        // For a pointer the step is in bytes, with element sizes and struct offsets already folded
        // in. A variable index makes the accumulation fail.
        llvm::APInt offset(64, 0);
        if (gep->accumulateConstantOffset(layout, offset)) return offset.getZExtValue();
    }
    return std::nullopt;
}

std::optional<InductionVariable> findInductionVariable(llvm::BasicBlock &block) {
    const llvm::DataLayout &layout = block.getModule()->getDataLayout();
    std::optional<InductionVariable> found;
    for (llvm::PHINode &phi : block.phis()) {
        if (!isSixtyFourBitValue(phi.getType(), layout)) continue;
        llvm::Value *next = phi.getIncomingValueForBlock(&block);
        auto *nextInst = llvm::dyn_cast<llvm::Instruction>(next);
        // The fed-back value must be computed in this block, or it would not advance with each
        // iteration.
        if (nextInst == nullptr || nextInst->getParent() != &block) continue;
        // One start value for every way into the loop, defined before it.
        llvm::Value *start = nullptr;
        bool singleStart = true;
        for (unsigned i = 0; i < phi.getNumIncomingValues(); ++i) {
            if (phi.getIncomingBlock(i) == &block) continue;
            llvm::Value *incoming = phi.getIncomingValue(i);
            if (start != nullptr && start != incoming) singleStart = false;
            start = incoming;
        }
        // An undefined start would make the run count undefined too.
        if (!singleStart || start == nullptr || llvm::isa<llvm::UndefValue>(start)) continue;
        if (const auto *startInst = llvm::dyn_cast<llvm::Instruction>(start);
            startInst != nullptr && startInst->getParent() == &block)
            continue;
        std::optional<uint64_t> step = constantStep(phi, next, layout);
        if (!step || *step == 0) continue;
        InductionVariable candidate{start, next, *step};
        // A unit step makes the run count a plain difference.
        if (*step == 1 || *step == ~uint64_t{0}) return candidate;
        // The first usable phi is kept as a fallback while the search goes on for one with a unit
        // step.
        if (!found) found = candidate;
    }
    return found;
}

uint64_t inverseModulo2To64(uint64_t odd) {
    // An odd number squared is 1 modulo 8, so it is its own inverse in three bits. Five rounds
    // give 6, 12, 24, 48 and 96 correct bits, which covers 64; four would not.
    uint64_t inverse = odd;  // right in the low 3 bits; each step doubles that
    for (int i = 0; i < 5; ++i) inverse *= 2 - odd * inverse;
    return inverse;
}

// (next - start) / step, exact for every realistic run count: below 2^64
// for odd steps, below 2^(64 - trailing zeros of step) otherwise.
llvm::Value *emitRunCount(llvm::IRBuilder<> &builder, const InductionVariable &iv) {
    llvm::Type *i64 = builder.getInt64Ty();
    auto asInteger = [&](llvm::Value *value) {
        return value->getType()->isPointerTy() ? builder.CreatePtrToInt(value, i64) : value;
    };
    // Wrapping subtraction is fine here, since the step relation itself holds modulo 2^64.
    llvm::Value *runs = builder.CreateSub(asInteger(iv.next), asInteger(iv.start));
    unsigned shift = llvm::countTrailingZeros(iv.step);
    // The step is split into a power of two and an odd part, as only odd numbers have an inverse
    // modulo 2^64. Step 24 is 8 * 3: a difference of 72 shifts to 9, and multiplying by the
    // inverse of 3 gives 3 runs, with no division emitted.
    uint64_t oddPart = iv.step >> shift;
    if (shift != 0) runs = builder.CreateLShr(runs, shift);
    if (oddPart != 1) runs = builder.CreateMul(runs, builder.getInt64(inverseModulo2To64(oddPart)));
    // Clears the top bits, which the logical shift and the multiplication leave meaningless. With
    // step -8 and 5 runs, -40 shifts to 2^61 - 5, and only the low 61 bits of the product equal 5.
    if (shift != 0) runs = builder.CreateAnd(runs, builder.getInt64(~uint64_t{0} >> shift));
    runs->setName("velk.loop.runs");
    return runs;
}

}  // namespace

bool chargeSelfLoopAtExit(llvm::BasicBlock &block, uint64_t charge, uint64_t signature,
                          const Accumulators &accumulators) {
    auto *branch = llvm::dyn_cast<llvm::BranchInst>(block.getTerminator());
    if (branch == nullptr || !branch->isConditional()) return false;
    llvm::BasicBlock *exit = nullptr;
    if (branch->getSuccessor(0) == &block) exit = branch->getSuccessor(1);
    else if (branch->getSuccessor(1) == &block) exit = branch->getSuccessor(0);
    // A null exit means neither edge returns to the block; an exit equal to the block means both
    // do, so the loop has no way out to charge on.
    if (exit == nullptr || exit == &block) return false;
    // A call inside the loop would need the charges flushed before it.
    for (const llvm::Instruction &inst : block)
        if (isRealCall(inst)) return false;
    std::optional<InductionVariable> iv = findInductionVariable(block);
    if (!iv) return false;

    // If the exit block has other predecessors, the edge is split so that paths which never ran
    // the loop do not pay for it.
    llvm::BasicBlock *landing =
        exit->getSinglePredecessor() == &block ? exit : llvm::SplitEdge(&block, exit);
    llvm::IRBuilder<> builder(&*landing->getFirstInsertionPt());
    llvm::Type *i64 = builder.getInt64Ty();
    llvm::Value *runs = emitRunCount(builder, *iv);

    // The loaded total is added to, not replaced, because the accumulator may hold charges from
    // before the loop.
    llvm::Value *fuel = builder.CreateLoad(i64, accumulators.fuel);
    builder.CreateStore(builder.CreateAdd(fuel, builder.CreateMul(runs, builder.getInt64(charge))),
                        accumulators.fuel);
    // An even number of runs cancels the block's constant out.
    llvm::Value *odd = builder.CreateAnd(runs, builder.getInt64(1));
    // The product is either 0 or the constant, so no branch is needed: 7 runs flip the signature
    // once, 8 runs leave it unchanged.
    llvm::Value *sig = builder.CreateLoad(i64, accumulators.signature);
    builder.CreateStore(builder.CreateXor(sig, builder.CreateMul(odd, builder.getInt64(signature))),
                        accumulators.signature);
    return true;
}

}  // namespace velk::metering
