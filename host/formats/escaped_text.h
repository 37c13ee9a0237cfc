// Input text made safe to print inside a message.
#pragma once

#include <string>
#include <string_view>

namespace velk::host {

// `text` with printable ASCII characters (space to '~') as they are and
// every other byte as \xNN, so that a message quoting input can neither
// drive a terminal, be cut at a NUL, nor be split by a line break.
std::string escaped(std::string_view text);

// A command line escaped and in quotes: single, or double when it holds a
// single quote (a profile's quoted program path), so that it reads back.
std::string quoted_command(std::string_view command);

// `text` as valid UTF-8: its well-formed UTF-8 sequences (control
// characters included) as they are, and every byte that belongs to none as
// \xNN, so that a JSON writer can take it and escape the rest its way.
std::string valid_utf8(std::string_view text);

// True when `text` is well-formed UTF-8 throughout.
bool is_valid_utf8(std::string_view text);

}  // namespace velk::host
