/*
 * Chooses which functions of a module to instrument, prepares the symbols they share, and passes
 * each function to the full instrumenter or to the memory accounting alone, depending on the
 * coverage. The choice is complete before the symbols are set up or any body changes, so nothing
 * added along the way can join the list.
 */
#include "MeteringPass.h"

#include <llvm/ADT/SmallPtrSet.h>
#include <llvm/ADT/SmallVector.h>
#include <llvm/IR/Constants.h>
#include <llvm/IR/Function.h>
#include <llvm/IR/Module.h>
#include <velk/boundary_names.h>

#include "FunctionInstrumenter.h"
#include "MemoryAccounting.h"
#include "RuntimeSymbols.h"

namespace velk::metering {
namespace {

// The start-up and tear-down stubs run at load and unload, outside any call
// the host meters.
void collectLoadTimeStubs(const llvm::Module &module,
                          llvm::SmallPtrSetImpl<const llvm::Function *> &stubs) {
    // Each list is an array of structs holding a priority, a function and associated data, hence
    // operand 1 below. An empty list is not a ConstantArray and is skipped, as is an entry whose
    // function is null.
    for (llvm::StringRef listName : {"llvm.global_ctors", "llvm.global_dtors"}) {
        const llvm::GlobalVariable *list = module.getNamedGlobal(listName);
        if (list == nullptr || !list->hasInitializer()) continue;
        const auto *entries = llvm::dyn_cast<llvm::ConstantArray>(list->getInitializer());
        if (entries == nullptr) continue;
        for (const llvm::Use &entry : entries->operands()) {
            const auto *fields = llvm::dyn_cast<llvm::ConstantStruct>(entry.get());
            if (fields == nullptr || fields->getNumOperands() < 2) continue;
            if (const auto *stub =
                    llvm::dyn_cast<llvm::Function>(fields->getOperand(1)->stripPointerCasts()))
                stubs.insert(stub);
        }
    }
}

// Applies to both coverages, so allocation calls inside an exempt function do not reach the memory
// counters either. Load-time stubs are matched by identity, the other functions by name or
// attribute.
bool isExempt(const llvm::Function &function,
              const llvm::SmallPtrSetImpl<const llvm::Function *> &loadTimeStubs) {
    llvm::StringRef name = function.getName();
    // The runtime itself, code deliberately left unmetered, out-of-line
    // atomic helpers, and the stubs together with the initialisers they call.
    return name == boundary::kCheckFuel || name == boundary::kCommitThreadCounters ||
           name.startswith(boundary::kUnmeteredPrefix) || name.startswith("__aarch64_") ||
           name.startswith("__atomic_") || name.startswith("__sync_") ||
           name.startswith("__cxx_global_var_init") || name.startswith("__cxx_global_array_dtor") ||
           loadTimeStubs.contains(&function) ||
           // Naked functions have no frame to hold the accumulators.
           function.hasFnAttribute(llvm::Attribute::Naked);
}

}  // namespace

llvm::PreservedAnalyses MeteringPass::run(llvm::Module &module,
                                          llvm::ModuleAnalysisManager &moduleAnalyses) {
    llvm::SmallPtrSet<const llvm::Function *, 8> loadTimeStubs;
    collectLoadTimeStubs(module, loadTimeStubs);

    llvm::SmallVector<llvm::Function *, 64> metered;
    for (llvm::Function &function : module)
        if (!function.isDeclaration() && !isExempt(function, loadTimeStubs))
            metered.push_back(&function);
    // Leaving before RuntimeSymbols is built means a module with nothing to meter is not touched
    // at all.
    if (metered.empty()) return llvm::PreservedAnalyses::all();

    RuntimeSymbols symbols(module);
    // Checked ahead of the loop, so a clash leaves every function without instrumentation instead
    // of only some of them.
    if (symbols.diagnoseClashes()) return llvm::PreservedAnalyses::all();
    llvm::FunctionAnalysisManager &functionAnalyses =
        moduleAnalyses.getResult<llvm::FunctionAnalysisManagerModuleProxy>(module).getManager();
    for (llvm::Function *function : metered) {
        if (coverage_ == Coverage::MemoryOnly) {
            accountAllocationCalls(*function, symbols);
        } else {
            instrumentFunction(*function, symbols, placement_, functionAnalyses);
        }
        // The cached dominator tree and loop nesting describe the function before its exit edges
        // were split and its code added; a later pass must not be handed them.
        functionAnalyses.clear(*function, function->getName());
    }
    return llvm::PreservedAnalyses::none();
}

}  // namespace velk::metering
