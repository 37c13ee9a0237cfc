// Writing an output file without harming what its path names: a regular
// file (or a new path) is replaced whole or not at all, keeping its mode;
// a symbolic link leads to its target, which is replaced the same way; a
// character device, FIFO or socket, and a regular file with other hard
// links, is written in place, never replaced. A file replaced keeps its
// mode, and its owner and group where the process may set them.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace velk::host {

// A write that failed: the output named is not (wholly) written.
class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes `content` to `path` as above. For a regular file or a new path the
// content goes to a temporary file beside the target, renamed over it once
// complete, so that a reader never sees a partial file and a failure (or a
// SIGINT or SIGTERM meanwhile, which is held back until the temporary file
// is gone) leaves an earlier file untouched and no temporary file behind.
// Throws OutputError with one sentence naming `path`.
void write_output_file(const std::string &path, std::string_view content);

// Checks, before any long work, that write_output_file(path, ...) can
// succeed as far as can be known: the folder of a new or regular target is
// writable, an existing target is writable and is not a folder. Throws
// OutputError with one sentence naming `path` otherwise.
void check_output_file(const std::string &path);

// Writes `content` to standard output. Throws OutputError naming the
// reason when it does not all go out.
void write_standard_output(std::string_view content);

// Flushes standard output. Throws OutputError when anything written to it
// since the start did not reach it (a full disk, a closed pipe).
void flush_standard_output();

}  // namespace velk::host
