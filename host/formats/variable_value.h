// The value an assignment gives one variable, which every reader of
// assignments (solution_file.h, competition_output.h) fills in.
#pragma once

#include <cstdint>

namespace velk::host {

// One value per variable, variable 1 first.
enum class Value : uint8_t { False, True, Unassigned };

}  // namespace velk::host
