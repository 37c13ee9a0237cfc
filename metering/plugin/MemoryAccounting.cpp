/*
 * Recognises direct calls to the four allocation entry points and puts atomic updates of the
 * shared memory counters in front of them. Classification has to come first, because the emitting
 * code picks size arguments by kind without checking that they exist. As the updates run ahead of
 * the call, the counters record what was requested, whether or not the allocation succeeds.
 */
#include "MemoryAccounting.h"

#include <llvm/ADT/SmallVector.h>
#include <llvm/ADT/StringSwitch.h>
#include <llvm/IR/Function.h>
#include <llvm/IR/IRBuilder.h>
#include <llvm/IR/InstrTypes.h>
#include <velk/boundary_names.h>

#include "RuntimeSymbols.h"

namespace velk::metering {
namespace {

struct EntryPoint {
    AllocationCall kind;
    unsigned argumentCount;
};

// Size arguments, as declared by the boundary header:
//   velk_alloc(size, align), velk_alloc_zeroed(size, align),
//   velk_realloc(ptr, old_size, align, new_size), velk_dealloc(ptr, size, align)
constexpr unsigned kAllocateSize = 0;
constexpr unsigned kReallocateOldSize = 1;
constexpr unsigned kReallocateNewSize = 3;
constexpr unsigned kReleaseSize = 1;

// Emits whichever operation `op` names, the peak's maximum included, and returns the instruction,
// whose value is the counter as it stood before the update. Relaxed ordering keeps each counter
// exact by itself but promises no consistent view across several of them.
llvm::AtomicRMWInst *addRelaxed(llvm::IRBuilder<> &builder, llvm::AtomicRMWInst::BinOp op,
                                llvm::GlobalVariable *counter, llvm::Value *amount) {
    return builder.CreateAtomicRMW(op, counter, amount, llvm::MaybeAlign(8),
                                   llvm::AtomicOrdering::Monotonic);
}

}  // namespace

std::optional<AllocationCall> classifyAllocationCall(const llvm::CallBase &call) {
    const auto *callee =
        llvm::dyn_cast<llvm::Function>(call.getCalledOperand()->stripPointerCasts());
    // An indirect call has no Function behind its operand, so it is never accounted.
    if (callee == nullptr) return std::nullopt;
    auto entry = llvm::StringSwitch<std::optional<EntryPoint>>(callee->getName())
                     .Case(boundary::kAlloc, EntryPoint{AllocationCall::Allocate, 2})
                     .Case(boundary::kAllocZeroed, EntryPoint{AllocationCall::AllocateZeroed, 2})
                     .Case(boundary::kRealloc, EntryPoint{AllocationCall::Reallocate, 4})
                     .Case(boundary::kDealloc, EntryPoint{AllocationCall::Release, 3})
                     .Default(std::nullopt);
    // A function with a matching name but another number of arguments is turned away here, which
    // keeps the fixed argument indexes above within range.
    if (!entry || call.arg_size() != entry->argumentCount) return std::nullopt;
    return entry->kind;
}

void emitMemoryAccounting(llvm::CallBase &call, AllocationCall kind, RuntimeSymbols &symbols) {
    llvm::IRBuilder<> builder(&call);
    llvm::Type *i64 = builder.getInt64Ty();
    auto sizeArgument = [&](unsigned index) {
        return builder.CreateZExtOrTrunc(call.getArgOperand(index), i64);
    };
    using Op = llvm::AtomicRMWInst::BinOp;

    switch (kind) {
        case AllocationCall::Allocate:
        case AllocationCall::AllocateZeroed: {
            llvm::Value *size = sizeArgument(kAllocateSize);
            // With current and peak both at 100, a request for 50 makes current 150 and leaves the
            // peak at 100; the next request, even a small one, then lifts the peak to 150.
            llvm::Value *before = addRelaxed(builder, Op::Add, symbols.currentMemory(), size);
            addRelaxed(builder, Op::Add, symbols.totalMemory(), size);
            // The peak samples usage as it was before this request.
            addRelaxed(builder, Op::Max, symbols.peakMemory(), before);
            break;
        }
        case AllocationCall::Reallocate: {
            // The difference wraps in 64 bits and is read as signed. Shrinking from 64 to 16 gives
            // -48, which lowers current by 48 and adds 0 to the total; growing from 16 to 64 adds
            // 48 to both.
            llvm::Value *delta =
                builder.CreateSub(sizeArgument(kReallocateNewSize),
                                  sizeArgument(kReallocateOldSize), "velk.mem.delta");
            llvm::Value *before = addRelaxed(builder, Op::Add, symbols.currentMemory(), delta);
            llvm::Value *zero = builder.getInt64(0);
            llvm::Value *growth = builder.CreateSelect(builder.CreateICmpSGT(delta, zero), delta,
                                                       zero, "velk.mem.growth");
            addRelaxed(builder, Op::Add, symbols.totalMemory(), growth);
            addRelaxed(builder, Op::Max, symbols.peakMemory(), before);
            break;
        }
        case AllocationCall::Release:
            // Adding the negated size subtracts it modulo 2^64. Total and peak stay as they are,
            // since a release neither requests memory nor raises usage.
            addRelaxed(builder, Op::Add, symbols.currentMemory(),
                       builder.CreateNeg(sizeArgument(kReleaseSize), "velk.mem.released"));
            break;
    }
}

void accountAllocationCalls(llvm::Function &function, RuntimeSymbols &symbols) {
    // Collected first, so that the instructions inserted before each call do not disturb the walk
    // over the block.
    llvm::SmallVector<std::pair<llvm::CallBase *, AllocationCall>, 8> sites;
    for (llvm::BasicBlock &block : function)
        for (llvm::Instruction &inst : block)
            if (auto *call = llvm::dyn_cast<llvm::CallBase>(&inst))
                if (std::optional<AllocationCall> kind = classifyAllocationCall(*call))
                    sites.push_back({call, *kind});
    for (auto [call, kind] : sites) emitMemoryAccounting(*call, kind, symbols);
}

}  // namespace velk::metering
