// Streamed decompression of the formats challenge and result files come in:
// the decompressed text goes out piece by piece, so that its consumer can
// stop it at a bound before it has all been made.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velk::host {

enum class Compression { Gzip, Bzip2, Xz, Lzma };

// "gzip", "bzip2", "xz", "lzma".
const char *compression_name(Compression compression);

// The compression whose magic bytes begin `head` (at least the first six
// bytes of the file, when it has them), if any.
std::optional<Compression> compression_of(std::string_view head);

// Takes each piece of decompressed text; may throw to stop the decoding.
using TextSink = std::function<void(std::string_view piece)>;

class Decompressor {
public:
    virtual ~Decompressor() = default;
    // Decodes the next piece of the compressed stream.
    virtual void feed(std::string_view compressed, const TextSink &sink) = 0;
    // The compressed stream has ended: throws if it ended early.
    virtual void finish(const TextSink &sink) = 0;
};

// A decoder for `compression`; its errors are InputError, one
// sentence naming `name` ("the gzip stream is damaged (...)").
std::unique_ptr<Decompressor> make_decompressor(Compression compression, const std::string &name);

}  // namespace velk::host
