// The module's own help text, printed by a child process: whatever the
// module's help does (a write error it cannot survive, a crash) ends only
// the child.
#pragma once

#include <string>

namespace velk::host {

// The time a module's help may take unless told otherwise.
inline constexpr double kHelpSeconds = 10;

// What the module at `path` prints as its help, within `timeout_seconds`.
// Throws ModuleError with one sentence when the module cannot be loaded,
// ends its process while it is loaded or while its help runs, runs past
// the time, or its help does not end normally; SupervisionError when its
// process cannot be started.
std::string module_help_text(const std::string &path, double timeout_seconds = kHelpSeconds);

}  // namespace velk::host
