// Plugin entry: `velk-metering` for opt pipelines (`velk-metering<every-block>`
// places a step in every charged block, for comparison;
// `velk-metering<memory-only>` counts memory and nothing else), and the
// optimizer's last extension point so that clang -fpass-plugin meters after
// inlining at every optimisation level.
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Passes/PassPlugin.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Transforms/InstCombine/InstCombine.h>
#include <llvm/Transforms/Scalar/EarlyCSE.h>
#include <llvm/Transforms/Scalar/SROA.h>

#include "MeteringPass.h"

namespace {

// For a twin build that counts memory as the metered build does and charges
// nothing: clang -Xclang -load -Xclang <plugin> -fpass-plugin=<plugin>
// -mllvm -velk-memory-only (loaded early, so that the option exists when
// clang reads -mllvm).
llvm::cl::opt<bool> memoryOnly("velk-memory-only",
                               llvm::cl::desc("Instrument only the allocation calls' memory "
                                              "accounting: no fuel, no signature, no commits"));

void registerCallbacks(llvm::PassBuilder &builder) {
    builder.registerPipelineParsingCallback([](llvm::StringRef name,
                                               llvm::ModulePassManager &passes,
                                               llvm::ArrayRef<llvm::PassBuilder::PipelineElement>) {
        using velk::metering::StepPlacement;
        using velk::metering::Coverage;
        if (name == "velk-metering")
            passes.addPass(velk::metering::MeteringPass(StepPlacement::Economical));
        else if (name == "velk-metering<memory-only>")
            passes.addPass(
                velk::metering::MeteringPass(StepPlacement::Economical, Coverage::MemoryOnly));
        else if (name == "velk-metering<every-block>")
            passes.addPass(velk::metering::MeteringPass(StepPlacement::EveryBlock));
        else
            return false;
        return true;
    });
    builder.registerOptimizerLastEPCallback([](llvm::ModulePassManager &passes,
                                               llvm::OptimizationLevel) {
        if (memoryOnly) {
            passes.addPass(velk::metering::MeteringPass(velk::metering::StepPlacement::Economical,
                                                        velk::metering::Coverage::MemoryOnly));
            return;
        }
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
