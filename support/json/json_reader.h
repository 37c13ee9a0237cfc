// A reader for one JSON object (RFC 8259): whitespace is space, tab, line
// feed and carriage return only; strings must be valid UTF-8; objects and
// arrays nest at most 127 levels, the outer object included; the last
// occurrence of a repeated key wins; only whitespace may follow the object.
#pragma once

#include <cstdint>
#include <string_view>

#include "json_value.h"

namespace velk::json {

struct ReadError {
    const char *description = "";
    uint64_t line = 0;    // 1-based
    uint64_t column = 0;  // 1-based, in bytes
};

// Levels of objects and arrays that are read; one more fails.
inline constexpr unsigned kMaxNesting = 127;

// Reads `text` as one JSON object into `out` (which must be empty). Returns
// false and fills `error` when the text is not such an object; `out` then
// holds whatever was built, for the caller to release.
bool read_object(std::string_view text, Object &out, ReadError &error);

}  // namespace velk::json
