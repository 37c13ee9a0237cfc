// Text made safe to place in an HTML page.
#pragma once

#include <string>
#include <string_view>

namespace velk::host {

// `text` as HTML text or as the value of a quoted attribute: &, <, >, " and
// ' as character references, every byte that is not printable ASCII or valid
// UTF-8 (a control character, a broken sequence) as U+FFFD, so that no text
// from a file or a module can open an element, end an attribute or a
// comment, or run a script.
std::string html_escaped(std::string_view text);

}  // namespace velk::host
