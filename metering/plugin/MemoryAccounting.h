// Counting bytes at the call sites of the process's allocation entry points.
#pragma once

#include <optional>

namespace llvm {
class CallBase;
class Function;
}  // namespace llvm

namespace velk::metering {

class RuntimeSymbols;

enum class AllocationCall { Allocate, AllocateZeroed, Reallocate, Release };

// Which entry point `call` reaches directly, if any.
std::optional<AllocationCall> classifyAllocationCall(const llvm::CallBase &call);

// Inserts, immediately before `call`, the relaxed atomic updates of the
// current, total and peak counters for that kind of call.
void emitMemoryAccounting(llvm::CallBase &call, AllocationCall kind, RuntimeSymbols &symbols);

// The memory accounting alone, before every allocation call of `function`.
void accountAllocationCalls(llvm::Function &function, RuntimeSymbols &symbols);

}  // namespace velk::metering
