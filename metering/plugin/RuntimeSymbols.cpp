#include "RuntimeSymbols.h"

#include <llvm/ADT/Twine.h>
#include <llvm/IR/Function.h>
#include <llvm/IR/GlobalVariable.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/ErrorHandling.h>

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
    constexpr llvm::StringRef kName = "__commit_tls";
    auto *type = llvm::FunctionType::get(llvm::Type::getVoidTy(module.getContext()), false);
    llvm::Function *commit = nullptr;
    if (llvm::GlobalValue *existing = module.getNamedValue(kName)) {
        commit = llvm::dyn_cast<llvm::Function>(existing);
        if (commit == nullptr || commit->getFunctionType() != type)
            reportClash(kName, "void __commit_tls(void)");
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
        threadFuelUsed_ = getOrDeclareThreadCounter(module_, "__thread_local_fuel_used");
    return threadFuelUsed_;
}

llvm::GlobalVariable *RuntimeSymbols::threadSignature() {
    if (threadSignature_ == nullptr)
        threadSignature_ = getOrDeclareThreadCounter(module_, "__thread_local_runtime_signature");
    return threadSignature_;
}

llvm::Function *RuntimeSymbols::commit() {
    if (commit_ == nullptr) commit_ = getOrDeclareCommit(module_);
    return commit_;
}

llvm::GlobalVariable *RuntimeSymbols::currentMemory() {
    if (currentMemory_ == nullptr) currentMemory_ = getOrDeclareI64(module_, "__curr_memory_usage");
    return currentMemory_;
}

llvm::GlobalVariable *RuntimeSymbols::totalMemory() {
    if (totalMemory_ == nullptr) totalMemory_ = getOrDeclareI64(module_, "__total_memory_usage");
    return totalMemory_;
}

llvm::GlobalVariable *RuntimeSymbols::peakMemory() {
    if (peakMemory_ == nullptr) peakMemory_ = getOrDeclareI64(module_, "__max_memory_usage");
    return peakMemory_;
}

}  // namespace velk::metering
