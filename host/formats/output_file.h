// Writing an output file without harming what its path names: a regular
// file (or a new path) is replaced whole or not at all, keeping its mode;
// a symbolic link leads to its target, which is replaced the same way,
// except a link that the kernel would not follow either (one in a sticky
// folder everyone may write, owned neither by the user nor by the folder's
// owner), which is refused; a character device, FIFO or socket is written
// in place, never replaced; a regular file with other hard links is
// refused, since no write can keep it whole. A file replaced keeps its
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

// A write that a signal broke off: waiting to open a FIFO without a
// reader, or to write to one, or a signal held back while a temporary file
// was written (which takes effect as the write gives up).
class OutputInterrupted : public OutputError {
public:
    using OutputError::OutputError;
};

// Writes `content` to `path` as above. For a regular file or a new path the
// content goes to a temporary file beside the target, renamed over it once
// complete, so that a reader never sees a partial file and a failure (or a
// signal that ends velk meanwhile, which is held back until the temporary
// file is gone) leaves an earlier file untouched and no temporary file
// behind. The temporary file's name (".NAME.velk-tmp-HOST-PID-XXXXXX")
// says whose it is: one that a process of this host that is gone left for
// the same target (after SIGKILL) is removed by the next write. Throws
// OutputError with one sentence naming `path`, OutputInterrupted when a
// signal broke the write off.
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
