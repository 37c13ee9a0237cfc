// Reading JSON text with every failure located: the file, the line and the
// column, and the problem in words that are safe to print.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/formats/input_error.h"

namespace velk::host {

// "SOURCE line L, column C" for byte `offset` of `text`, its lines counted
// from `first_line`.
std::string text_location(std::string_view text, uint64_t offset, const std::string &source,
                          uint64_t first_line = 1);

// What went wrong, without the JSON library's own prefixes, escaped:
// "syntax error while parsing value - unexpected end of input; ...".
std::string json_problem(const nlohmann::json::exception &error);

// The error for a failure the JSON reader reports at `position` (the count
// of characters it has read, the offending one included): "SOURCE line L,
// column C: not valid JSON (PROBLEM)."
InputError json_syntax_error(std::string_view text, std::size_t position, const std::string &source,
                             const nlohmann::json::exception &error, uint64_t first_line = 1);

// Parses one JSON document; throws std::invalid_argument "SOURCE line L,
// column C: not valid JSON (PROBLEM)." for a syntax error or a number out of
// range, with the lines of `text` counted from `first_line`.
nlohmann::json parse_json_document(std::string_view text, const std::string &source,
                                   uint64_t first_line = 1);

}  // namespace velk::host
