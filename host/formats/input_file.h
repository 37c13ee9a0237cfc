// Reading an input file whole, decompressed when its content says so.
#pragma once

#include <string>

namespace velk::host {

// The content of `path` ("-" is standard input). A gzip stream (magic bytes
// 1f 8b) or an xz stream (fd 37 7a 58 5a 00) is decompressed, whatever the
// file's name. Throws std::runtime_error with one sentence naming the path
// when the file cannot be read or its stream is damaged.
std::string read_input_file(const std::string &path);

// How errors name `path`: "standard input" for "-", else the path itself.
std::string input_name(const std::string &path);

}  // namespace velk::host
