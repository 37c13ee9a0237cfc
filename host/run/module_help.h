// The module's own help text, printed by a child process: whatever the
// module's help does (a write error it cannot survive, a crash) ends only
// the child.
#pragma once

#include <string>

namespace velk::host {

// What the module at `path` prints as its help. Throws ModuleError with
// one sentence when the module cannot be loaded or its help does not end
// normally, and SupervisionError when its process cannot be started.
std::string module_help_text(const std::string &path);

}  // namespace velk::host
