// The hyperparameter text a user hands the module: one JSON object.
#pragma once

#include <string_view>

namespace velk::host {

// Throws std::invalid_argument with one sentence when `text` is not one JSON
// object, so that a user's mistake is refused before any module runs rather
// than reported as the module's failure.
void check_hyperparameter_text(std::string_view text);

}  // namespace velk::host
