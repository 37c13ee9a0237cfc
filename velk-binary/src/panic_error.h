// The error object the entry frame returns when its barrier catches a failure.
#pragma once

#include <velk/boundary.h>

namespace velk_binary {

// A new error object carrying "Panic occurred calling solve_challenge"; the
// receiver releases it through the first entry of its table.
VelkErrorHandle new_panic_error();

}  // namespace velk_binary
