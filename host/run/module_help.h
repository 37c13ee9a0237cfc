// The module's own help text, printed by a child process: whatever the
// module's help does (a write error it cannot survive, a crash) ends only
// the child.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace velk::host {

// The time a module's help may take unless told otherwise.
inline constexpr double kHelpSeconds = 10;
// The most of a help's text velk takes, and the memory its process may
// hold through the allocation entry points (its resident memory and
// address space bounded as a solve's are for that limit, memory_limit.h).
inline constexpr size_t kHelpTextLimit = size_t{1} << 20;
inline constexpr uint64_t kHelpMemoryLimit = uint64_t{64} << 20;

// What the module at `path` prints as its help, within `timeout_seconds`.
// Throws ModuleError with one sentence when the module cannot be loaded,
// ends its process while it is loaded or while its help runs, runs past
// the time, prints more than kHelpTextLimit, or its help does not end
// normally or holds more than a solve under kHelpMemoryLimit may;
// SupervisionError when its process cannot be started.
std::string module_help_text(const std::string &path, double timeout_seconds = kHelpSeconds);

}  // namespace velk::host
