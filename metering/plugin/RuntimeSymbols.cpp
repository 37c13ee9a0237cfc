#include "RuntimeSymbols.h"

#include <llvm/ADT/Twine.h>
#include <llvm/IR/Function.h>
#include <llvm/IR/GlobalVariable.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/ErrorHandling.h>
#include <velk/boundary_names.h>

namespace velk::metering {
namespace {

[[noreturn]] void reportClash(llvm::StringRef name, llvm::StringRef expected) {
    llvm::report_fatal_error(
        llvm::Twine("velk-metering: '") + name + "' is already declared, but not as " + expected,
        /*gen_crash_diag=*/false);
}

llvm::GlobalVariable *getOrDeclareI64(llvm::Module &module, llvm::StringRef name) {
    llvm::Type *i64 = llvm::Type::getInt64Ty(module.getContext());
    if (llvm::GlobalValue *existing = module.getNamedValue(name)) {
        auto *variable = llvm::dyn_cast<llvm::GlobalVariable>(existing);
        if (variable == nullptr || variable->getValueType() != i64)
            reportClash(name, "a 64-bit integer variable");
        return variable;
    }
    return new llvm::GlobalVariable(module, i64, /*isConstant=*/false,
                                    llvm::GlobalValue::ExternalLinkage, nullptr, name);
}

llvm::GlobalVariable *getOrDeclareThreadCounter(llvm::Module &module, llvm::StringRef name) {
    llvm::GlobalVariable *counter = getOrDeclareI64(module, name);
    if (counter->hasInitializer()) {
        if (!counter->isThreadLocal()) reportClash(name, "a thread-local variable");
        return counter;
    }
    // The module is loaded at run time, so only the general-dynamic model is
    // sound whatever the source's declaration said; the counter lives in this
    // module, hence hidden and local.
    counter->setThreadLocalMode(llvm::GlobalValue::GeneralDynamicTLSModel);
    counter->setVisibility(llvm::GlobalValue::HiddenVisibility);
    counter->setDSOLocal(true);
    return counter;
}

llvm::Function *getOrDeclareCommit(llvm::Module &module) {
    constexpr llvm::StringRef kName = boundary::kCommitThreadCounters;
    auto *type = llvm::FunctionType::get(llvm::Type::getVoidTy(module.getContext()), false);
    llvm::Function *commit = nullptr;
    if (llvm::GlobalValue *existing = module.getNamedValue(kName)) {
        commit = llvm::dyn_cast<llvm::Function>(existing);
        if (commit == nullptr || commit->getFunctionType() != type)
            reportClash(kName, (llvm::Twine("void ") + kName + "(void)").str());
    } else {
        commit = llvm::Function::Create(type, llvm::GlobalValue::ExternalLinkage, kName, module);
    }
    if (commit->isDeclaration()) {
        commit->setVisibility(llvm::GlobalValue::HiddenVisibility);
        commit->setDSOLocal(true);
    }
    commit->addFnAttr(llvm::Attribute::NoUnwind);
    return commit;
}

}  // namespace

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
