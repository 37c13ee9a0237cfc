// Applies the metering contract to one function definition.
//
// Each charged block adds its charge and XORs its constant into two local
// accumulators (allocas that later passes promote to registers); a call-free
// single-block loop does so once, at its exit, for all its iterations. The
// accumulators are flushed into the per-thread counters wherever control may
// leave the function or reach code that commits: before every real call or
// invoke, before every resume, and before the commit that precedes every
// normal return (or a musttail call standing in for one).
#pragma once

namespace llvm {
class Function;
}

namespace velk::metering {

class RuntimeSymbols;

void instrumentFunction(llvm::Function &function, RuntimeSymbols &symbols);

}  // namespace velk::metering
