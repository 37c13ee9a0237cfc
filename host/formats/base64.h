// Base64 with the standard alphabet (A-Z a-z 0-9 + /) and '=' padding.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velk::host {

std::string base64_encode(std::string_view bytes);

// The decoded bytes, or nullopt with `problem` set to what is wrong (a
// character outside the alphabet, a length that is not a multiple of 4,
// misplaced padding, or padding bits that are not zero).
std::optional<std::string> base64_decode(std::string_view text, std::string &problem);

}  // namespace velk::host
