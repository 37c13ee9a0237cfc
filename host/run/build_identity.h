// What a result records of the programs that made it: velk's own build and
// the module's, so that a figure can be traced to the code that produced it.
#pragma once

#include <string>

namespace velk::host {

// velk's version number, as "0.1.0".
std::string velk_version();

// velk's build: version, source commit and compiler, as
// "velk 0.1.0 (commit 1a2b3c4d5e6f, clang 14.0.6)".
std::string velk_build_description();

// The build identity of the module file at `path`: the SHA-256 of its
// bytes, 64 hexadecimal digits (two builds of the same sources on the same
// toolchain agree; any change of code or metering shows). Throws
// std::runtime_error naming the path when it cannot be read.
std::string module_identity(const std::string &path);

}  // namespace velk::host
