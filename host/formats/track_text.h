// A track, the generator's difficulty parameters, and its text form:
// "num_variables=N,clause_ratio_permille=R".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velk::host {

struct Track {
    uint64_t num_variables = 0;
    uint32_t clause_ratio_permille = 0;
};

// The clauses the generator makes for `track`: floor(n * r / 1000) in
// double precision, the product rounded before the quotient, saturating at
// the largest value.
uint64_t track_clause_count(const Track &track);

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
