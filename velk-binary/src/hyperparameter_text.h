// Reading the host's optional hyperparameter text.
#pragma once

#include <velk/boundary.h>

#include "support/json/json_value.h"

namespace velk_binary {

// Reads the present text `text` as one JSON object into `map` and releases the
// text buffer (unless its capacity is 0), whatever the outcome. When the text
// is not a readable object, the partly built map is released and an internal
// failure is raised naming the reader's error with its line and column.
void read_hyperparameter_text(const VelkHyperparameterText &text, velk::json::Object &map);

}  // namespace velk_binary
