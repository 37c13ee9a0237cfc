/*
 * Finds or declares, in one LLVM module, the variables and the function that instrumented code
 * shares with the metering runtime. diagnoseClashes has to run first: it looks up the same
 * boundary names and reports what has the wrong kind or type, and the accessors' casts rely on
 * that result. An accessor resolves its symbol on the first call and keeps the pointer in the
 * object for later ones. Thread counters and the commit function, where only declared, are also
 * made hidden; the memory counters are not.
 */
#include "RuntimeSymbols.h"

#include <llvm/ADT/Twine.h>
#include <llvm/IR/Function.h>
#include <llvm/IR/GlobalVariable.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <velk/boundary_names.h>

namespace velk::metering {
namespace {

// Tests the value type because the global itself has pointer type. A function or alias of the same
// name fails the cast and gives false.
bool isI64Variable(const llvm::GlobalValue *value) {
    const auto *variable = llvm::dyn_cast<llvm::GlobalVariable>(value);
    return variable != nullptr && variable->getValueType()->isIntegerTy(64);
}

// LLVM uniques function types within a context, so diagnoseClashes can compare this result by
// pointer.
llvm::FunctionType *commitType(llvm::LLVMContext &context) {
    return llvm::FunctionType::get(llvm::Type::getVoidTy(context), false);
}

llvm::GlobalVariable *getOrDeclareI64(llvm::Module &module, llvm::StringRef name) {
    // The lookup finds functions and aliases too, so this cast holds only after diagnoseClashes
    // has returned false.
    if (llvm::GlobalValue *existing = module.getNamedValue(name))
        return llvm::cast<llvm::GlobalVariable>(existing);
    // The null initializer makes this a declaration, to be resolved against the runtime's
    // definition. The module owns the new variable.
    return new llvm::GlobalVariable(module, llvm::Type::getInt64Ty(module.getContext()),
                                    /*isConstant=*/false, llvm::GlobalValue::ExternalLinkage,
                                    nullptr, name);
}

llvm::GlobalVariable *getOrDeclareThreadCounter(llvm::Module &module, llvm::StringRef name) {
    llvm::GlobalVariable *counter = getOrDeclareI64(module, name);
    // A counter defined in this module keeps its own thread-local model and visibility; only a
    // declaration is adjusted below.
    if (counter->hasInitializer()) return counter;
    // The module is loaded at run time, so only the general-dynamic model is
    // sound whatever the source's declaration said; the counter lives in this
    // module, hence hidden and local.
    counter->setThreadLocalMode(llvm::GlobalValue::GeneralDynamicTLSModel);
    counter->setVisibility(llvm::GlobalValue::HiddenVisibility);
    counter->setDSOLocal(true);
    return counter;
}

llvm::Function *getOrDeclareCommit(llvm::Module &module) {
    llvm::StringRef name = boundary::kCommitThreadCounters;
    llvm::Function *commit = module.getFunction(name);
    if (commit == nullptr)
        commit = llvm::Function::Create(commitType(module.getContext()),
                                        llvm::GlobalValue::ExternalLinkage, name, module);
    // A commit function with a body keeps the visibility it was given.
    if (commit->isDeclaration()) {
        commit->setVisibility(llvm::GlobalValue::HiddenVisibility);
        commit->setDSOLocal(true);
    }
    commit->addFnAttr(llvm::Attribute::NoUnwind);
    return commit;
}

}  // namespace

bool RuntimeSymbols::diagnoseClashes() const {
    bool clash = false;
    // Records the clash instead of returning, so the remaining names are still checked.
    auto report = [&](llvm::StringRef name, const llvm::Twine &expected) {
        module_.getContext().emitError(llvm::Twine("velk-metering: '") + name +
                                       "' is already declared, but not as " + expected);
        clash = true;
    };
    for (llvm::StringRef name :
         {boundary::kThreadFuelUsed, boundary::kThreadRuntimeSignature, boundary::kCurrMemoryUsage,
          boundary::kTotalMemoryUsage, boundary::kMaxMemoryUsage}) {
        const llvm::GlobalValue *existing = module_.getNamedValue(name);
        if (existing != nullptr && !isI64Variable(existing))
            report(name, "a 64-bit integer variable");
    }
    // Only a definition must already be thread-local: a declaration passes because
    // getOrDeclareThreadCounter sets the mode on it.
    for (llvm::StringRef name : {boundary::kThreadFuelUsed, boundary::kThreadRuntimeSignature}) {
        const auto *counter =
            llvm::dyn_cast_or_null<llvm::GlobalVariable>(module_.getNamedValue(name));
        if (counter != nullptr && counter->hasInitializer() && !counter->isThreadLocal())
            report(name, "a thread-local variable");
    }
    llvm::StringRef commitName = boundary::kCommitThreadCounters;
    if (const llvm::GlobalValue *existing = module_.getNamedValue(commitName)) {
        const auto *commit = llvm::dyn_cast<llvm::Function>(existing);
        if (commit == nullptr || commit->getFunctionType() != commitType(module_.getContext()))
            report(commitName, llvm::Twine("void ") + commitName + "(void)");
    }
    return clash;
}

// The cached pointer spares later lookups, and is valid only while the global stays in the module.
llvm::GlobalVariable *RuntimeSymbols::threadFuelUsed() {
    if (threadFuelUsed_ == nullptr)
        threadFuelUsed_ = getOrDeclareThreadCounter(module_, boundary::kThreadFuelUsed);
    return threadFuelUsed_;
}

llvm::GlobalVariable *RuntimeSymbols::threadSignature() {
    if (threadSignature_ == nullptr)
        threadSignature_ = getOrDeclareThreadCounter(module_, boundary::kThreadRuntimeSignature);
    return threadSignature_;
}

llvm::Function *RuntimeSymbols::commit() {
    if (commit_ == nullptr) commit_ = getOrDeclareCommit(module_);
    return commit_;
}

// Unlike the thread counters, an existing declaration is taken over unchanged.
llvm::GlobalVariable *RuntimeSymbols::currentMemory() {
    if (currentMemory_ == nullptr)
        currentMemory_ = getOrDeclareI64(module_, boundary::kCurrMemoryUsage);
    return currentMemory_;
}

llvm::GlobalVariable *RuntimeSymbols::totalMemory() {
    if (totalMemory_ == nullptr)
        totalMemory_ = getOrDeclareI64(module_, boundary::kTotalMemoryUsage);
    return totalMemory_;
}

llvm::GlobalVariable *RuntimeSymbols::peakMemory() {
    if (peakMemory_ == nullptr) peakMemory_ = getOrDeclareI64(module_, boundary::kMaxMemoryUsage);
    return peakMemory_;
}

}  // namespace velk::metering
