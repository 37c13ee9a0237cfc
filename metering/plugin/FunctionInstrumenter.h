// Applies the metering contract to one function definition.
//
// Each charged block adds its charge and XORs its constant into two local
// accumulators (allocas that later passes promote to registers). The
// accumulators are flushed into the per-thread counters wherever control may
// leave the function or reach code that commits: before every real call or
// invoke, before every resume, and before the commit that precedes every
// normal return (or a musttail call standing in for one).
#pragma once

#include <llvm/IR/PassManager.h>

namespace velk::metering {

class RuntimeSymbols;

enum class StepPlacement {
    // Steps merged where fewer of them run and loop headers charged at the
    // loop exits, wherever that leaves every observed count unchanged.
    Economical,
    // A step at the start of every charged block: the reference the
    // economical placement is tested against.
    EveryBlock,
};

// The economical placement takes the function's dominator tree and loop
// nesting from `analyses`, once, on the function as it was given.
void instrumentFunction(llvm::Function &function, RuntimeSymbols &symbols, StepPlacement placement,
                        llvm::FunctionAnalysisManager &analyses);

}  // namespace velk::metering
