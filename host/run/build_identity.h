// What a result records of velk's own build, so that a figure can be
// traced to the code that produced it (solve_defaults.h adds the module's).
#pragma once

#include <cstddef>
#include <string>

namespace velk::host {

// velk's version number, as "0.1.0".
std::string velk_version();

// velk's build: version, source commit and compiler, as
// "velk 0.1.0 (commit 1a2b3c4d5e6f, clang 14.0.6)".
std::string velk_build_description();

// The same written into `buffer` (terminated, cut to fit `size`) without
// taking memory, for a process that may have none; returns its length.
size_t format_build_description(char *buffer, size_t size);

}  // namespace velk::host
