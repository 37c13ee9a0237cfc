// The text form of a Track: "num_variables=N,clause_ratio_permille=R".
#pragma once

#include <string>
#include <string_view>

#include "challenges/satisfiability/challenge.h"

namespace velk::host {

using velk_challenges::satisfiability::Track;

// Reads comma-separated key=value pairs. Both keys must appear exactly once,
// in any order; values are plain decimal digits within the field's range
// (num_variables 64-bit, clause_ratio_permille 32-bit, both unsigned).
// Throws std::invalid_argument with a one-sentence message naming the
// offending text for an empty pair, a pair without '=', an unknown, repeated
// or missing key, or a value that is not such a number.
Track parse_track(std::string_view text);

// The text form parse_track reads, keys in declaration order.
std::string format_track(const Track &track);

}  // namespace velk::host
