// The hyperparameter text a user hands the module: one JSON object, as the
// module's own reader (support/json) reads it.
#pragma once

#include <string_view>

namespace velk::host {

// Throws InputError with one sentence when `text` is not one JSON object
// as the module reads it (the same reader, built unmetered into velk: what
// it refuses here the module would refuse, and what it takes the module
// takes), so that a user's mistake is refused before any module runs
// rather than reported as the module's failure.
void check_hyperparameter_text(std::string_view text);

}  // namespace velk::host
