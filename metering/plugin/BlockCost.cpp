#include "BlockCost.h"

#include <llvm/IR/BasicBlock.h>
#include <llvm/IR/InlineAsm.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/IntrinsicInst.h>

namespace velk::metering {
namespace {

bool countsAsWork(const llvm::Instruction &inst) {
    if (llvm::isa<llvm::PHINode>(inst) || inst.isDebugOrPseudoInst()) return false;
    // The commit that precedes a return accounts for leaving; nothing runs
    // past an unreachable.
    if (llvm::isa<llvm::ReturnInst>(inst) || llvm::isa<llvm::UnreachableInst>(inst)) return false;
    if (const auto *intrinsic = llvm::dyn_cast<llvm::IntrinsicInst>(&inst))
        return !intrinsic->isAssumeLikeIntrinsic();
    // A metered callee charges its own blocks; inline assembly is code of
    // this block.
    if (const auto *call = llvm::dyn_cast<llvm::CallBase>(&inst)) return call->isInlineAsm();
    return true;
}

uint64_t fnv1a(llvm::StringRef text) {
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (unsigned char byte : text) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

uint64_t splitmix64Finalize(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

}  // namespace

uint64_t blockCharge(const llvm::BasicBlock &block) {
    uint64_t charge = 0;
    for (const llvm::Instruction &inst : block)
        if (countsAsWork(inst)) ++charge;
    return charge;
}

uint64_t blockSignature(llvm::StringRef functionName, unsigned blockIndex) {
    // Output number `blockIndex` of a splitmix64 stream seeded by the name.
    constexpr uint64_t kGoldenGamma = 0x9e3779b97f4a7c15ULL;
    uint64_t constant =
        splitmix64Finalize(fnv1a(functionName) + kGoldenGamma * (uint64_t{blockIndex} + 1));
    // A zero constant would leave the block out of the signature.
    return constant != 0 ? constant : kGoldenGamma;
}

}  // namespace velk::metering
