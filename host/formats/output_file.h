// Writing an output file whole or not at all.
#pragma once

#include <string>
#include <string_view>

namespace velk::host {

// Writes `content` to a temporary file beside `path`, then renames it into
// place, so that a reader never sees a partial file and a failure leaves an
// earlier file at `path` untouched. Throws std::runtime_error naming `path`.
void write_file_atomically(const std::string &path, std::string_view content);

}  // namespace velk::host
