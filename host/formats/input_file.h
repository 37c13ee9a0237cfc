// Reading an input file as text, decompressed when its content says so,
// streamed and bounded.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velk::host {

// The forms an input file may come in, as every help text names them: the
// file's first bytes tell them apart, whatever its name.
inline constexpr char kInputForms[] = "plain, .gz, .bz2, .xz or .lzma";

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

// What takes an input's text piece by piece as it is read (see below).
class TextReceiver {
public:
    virtual ~TextReceiver() = default;
    // Before the first piece: the text's size when the file says it in
    // advance (a plain regular file, or the size a gzip file's trailer
    // gives), at most the input limit, else 0. It is a hint, not a
    // promise.
    virtual void expect(uint64_t) {}
    // The next piece of the text, checked as read_input_file checks it.
    virtual void take(std::string_view piece) = 0;
};

// Reads `path` as read_input_file does, handing the text to `receiver` as
// it comes rather than holding it: a fault in a piece is reported before
// the pieces after it are read, and whatever the receiver throws stops the
// reading at once.
void stream_input_file(const std::string &path, uint64_t limit, TextReceiver &receiver);

// How messages name `path`: "standard input" for "-", else the path itself
// (escaped).
std::string input_name(const std::string &path);

}  // namespace velk::host
