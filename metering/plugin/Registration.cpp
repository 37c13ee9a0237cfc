// Plugin entry: `velk-metering` for opt pipelines (`velk-metering<every-block>`
// places a step in every charged block, for comparison), and the optimizer's
// last extension point so that clang -fpass-plugin meters after inlining at
// every optimisation level.
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Passes/PassPlugin.h>
#include <llvm/Transforms/InstCombine/InstCombine.h>
#include <llvm/Transforms/Scalar/EarlyCSE.h>
#include <llvm/Transforms/Scalar/SROA.h>

#include "MeteringPass.h"

namespace {

void registerCallbacks(llvm::PassBuilder &builder) {
    builder.registerPipelineParsingCallback([](llvm::StringRef name,
                                               llvm::ModulePassManager &passes,
                                               llvm::ArrayRef<llvm::PassBuilder::PipelineElement>) {
        using velk::metering::StepPlacement;
        if (name == "velk-metering")
            passes.addPass(velk::metering::MeteringPass(StepPlacement::Economical));
        else if (name == "velk-metering<every-block>")
            passes.addPass(velk::metering::MeteringPass(StepPlacement::EveryBlock));
        else
            return false;
        return true;
    });
    builder.registerOptimizerLastEPCallback(
        [](llvm::ModulePassManager &passes, llvm::OptimizationLevel) {
            passes.addPass(velk::metering::MeteringPass());
            // Promote the accumulators to registers and fold the flushes that
            // move nothing, so a block's step is one add and one xor.
            llvm::FunctionPassManager cleanup;
            cleanup.addPass(llvm::SROAPass());
            cleanup.addPass(llvm::EarlyCSEPass());
            cleanup.addPass(llvm::InstCombinePass());
            passes.addPass(llvm::createModuleToFunctionPassAdaptor(std::move(cleanup)));
        });
}

}  // namespace

extern "C" LLVM_ATTRIBUTE_WEAK ::llvm::PassPluginLibraryInfo llvmGetPassPluginInfo() {
    return {LLVM_PLUGIN_API_VERSION, "velk-metering", "1.0", registerCallbacks};
}
