// Reading an input file as text, decompressed when its content says so,
// streamed and bounded.
#pragma once

#include <cstdint>
#include <string>

namespace velk::host {

// The most bytes of text an input may hold (after decompression) unless
// the caller raises it.
constexpr uint64_t kDefaultInputLimit = uint64_t{1} << 30;

// The text of `path` ("-" is standard input). A gzip, bzip2, xz or lzma
// stream (told by its first bytes) is decompressed, whatever the file's
// name. Reading stops with one sentence naming the path, as a
// InputError, when the file cannot be read, its stream is damaged,
// it is not text (a NUL byte, or the first bytes of a format velk does not
// read), or it holds more than `limit` bytes of text.
std::string read_input_file(const std::string &path, uint64_t limit = kDefaultInputLimit);

// How messages name `path`: "standard input" for "-", else the path itself
// (escaped).
std::string input_name(const std::string &path);

}  // namespace velk::host
