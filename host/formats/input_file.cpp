#include "host/formats/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "host/formats/decompression.h"
#include "host/formats/escaped_text.h"
#include "host/formats/input_error.h"
#include "host/formats/out_of_memory.h"
#include "host/formats/size_text.h"

namespace velk::host {

namespace {

constexpr size_t kReadSize = size_t{1} << 18;
// Enough of the file's start to tell its format.
constexpr size_t kHeadSize = 8;

// Formats that are plainly not a text velk reads, by their first bytes.
struct ForeignFormat {
    std::string_view magic;
    const char *what;
};
constexpr ForeignFormat kForeignFormats[] = {
    {std::string_view("\x28\xb5\x2f\xfd", 4),
     "is zstd-compressed, which velk does not read: decompress it first (zstd -d)"},
    {std::string_view("PK\x03\x04", 4),
     "is a zip archive, which velk does not read: extract it first"},
    {std::string_view("\x7f"
                      "ELF",
                      4),
     "is an executable or library (ELF), not text"},
};

// An open file, closed on the way out ("-" is standard input, left open).
class InputDescriptor {
public:
    InputDescriptor(const std::string &path, const std::string &name) : name_(name) {
        if (path == "-") return;
        fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) throw InputError("cannot open " + name + ": " + std::strerror(errno) + ".");
        owned_ = true;
    }
    ~InputDescriptor() {
        if (owned_) close(fd_);
    }
    InputDescriptor(const InputDescriptor &) = delete;
    InputDescriptor &operator=(const InputDescriptor &) = delete;

    // The size of a regular file, as it stands now (0 for anything else).
    uint64_t regular_size() const {
        struct stat status {};
        return fstat(fd_, &status) == 0 && S_ISREG(status.st_mode)
                   ? static_cast<uint64_t>(status.st_size)
                   : 0;
    }

    // What a regular gzip file's last four bytes say its text's size is
    // (its last member's, modulo 2^32), else 0: only a hint, since a file
    // may hold several members, or say anything. A forged trailer must not
    // buy room the file cannot fill, so the hint is at most what deflate
    // can expand the file's bytes to (about 1,032 to 1 at best).
    uint64_t gzip_size_hint() const {
        constexpr uint64_t kMostDeflateExpansion = 1032;
        uint64_t size = regular_size();
        unsigned char trailer[4];
        if (size < 18 || pread(fd_, trailer, sizeof trailer, static_cast<off_t>(size - 4)) != 4)
            return 0;
        uint64_t said = uint64_t{trailer[0]} | uint64_t{trailer[1]} << 8 |
                        uint64_t{trailer[2]} << 16 | uint64_t{trailer[3]} << 24;
        return std::min(said, size * kMostDeflateExpansion);
    }

    // Up to `size` bytes into `buffer`; 0 at the end of the file.
    size_t read_some(char *buffer, size_t size) {
        while (true) {
            ssize_t got = read(fd_, buffer, size);
            if (got >= 0) return static_cast<size_t>(got);
            if (errno != EINTR)
                throw InputError("cannot read " + name_ + ": " + std::strerror(errno) + ".");
        }
    }

private:
    const std::string &name_;
    int fd_ = STDIN_FILENO;
    bool owned_ = false;
};

// Checks each piece (text, within the limit) before handing it on.
class CheckedText {
public:
    CheckedText(const std::string &name, uint64_t limit, const char *compression,
                TextReceiver &receiver)
        : name_(name), limit_(limit), compression_(compression), receiver_(receiver) {}

    void append(std::string_view piece) {
        if (piece.size() > limit_ - size_) {
            std::string what = compression_ != nullptr ? std::string(" decompresses to more than ")
                                                       : std::string(" holds more than ");
            throw InputError(name_ + what + size_text(limit_) +
                             " of text, the input limit (--input-limit raises it).");
        }
        if (const void *nul = std::memchr(piece.data(), '\0', piece.size()); nul != nullptr) {
            uint64_t offset =
                size_ + static_cast<uint64_t>(static_cast<const char *>(nul) - piece.data());
            std::string what = compression_ != nullptr
                                   ? std::string(": its ") + compression_ + " content is not text"
                                   : std::string(" is not text");
            throw InputError(name_ + what + " (a NUL byte at offset " + std::to_string(offset) +
                             ").");
        }
        size_ += piece.size();
        receiver_.take(piece);
    }

private:
    const std::string &name_;
    const uint64_t limit_;
    const char *const compression_;
    TextReceiver &receiver_;
    uint64_t size_ = 0;
};

// Holds the whole text.
class TextCollector : public TextReceiver {
public:
    TextCollector(std::string name, uint64_t limit) : name_(std::move(name)), limit_(limit) {}

    // Room for `bytes` of text at once, so that a file of known size is
    // read without copying it as it grows.
    void expect(uint64_t bytes) override {
        uint64_t wanted = std::min(bytes, limit_);
        allocate_or_explain(wanted, "the text of " + name_, [&] { text_.reserve(wanted); });
    }

    void take(std::string_view piece) override {
        if (piece.size() > text_.capacity() - text_.size()) {
            uint64_t wanted = std::max<uint64_t>(text_.size() + piece.size(),
                                                 std::min<uint64_t>(2 * text_.capacity(), limit_));
            allocate_or_explain(wanted, "the text of " + name_, [&] { text_.reserve(wanted); });
        }
        text_.append(piece);
    }

    std::string take_text() { return std::move(text_); }

private:
    const std::string name_;
    const uint64_t limit_;
    std::string text_;
};

void refuse_foreign_format(std::string_view head, const std::string &name) {
    for (const ForeignFormat &format : kForeignFormats)
        if (head.substr(0, format.magic.size()) == format.magic)
            throw InputError(name + " " + format.what + ".");
}

}  // namespace

std::string input_name(const std::string &path) {
    return path == "-" ? "standard input" : escaped(path);
}

void stream_input_file(const std::string &path, uint64_t limit, TextReceiver &receiver) {
    std::string name = input_name(path);
    InputDescriptor input(path, name);
    std::vector<char> buffer(kReadSize);
    // The first bytes tell the format; a pipe may hand them over in parts.
    size_t held = 0;
    while (held < kHeadSize) {
        size_t got = input.read_some(buffer.data() + held, buffer.size() - held);
        if (got == 0) break;
        held += got;
    }
    std::string_view head(buffer.data(), held);
    refuse_foreign_format(head, name);
    std::optional<Compression> compression = compression_of(head);
    CheckedText text(name, limit, compression ? compression_name(*compression) : nullptr, receiver);
    // No hint beyond the limit: a larger text fails at the limit anyway.
    if (!compression) {
        receiver.expect(std::min(input.regular_size(), limit));
        for (size_t got = held; got != 0; got = input.read_some(buffer.data(), buffer.size()))
            text.append(std::string_view(buffer.data(), got));
        return;
    }
    // The text's size, where the file says it, spares the reader's room
    // the copies of growing with the text.
    receiver.expect(compression == Compression::Gzip ? std::min(input.gzip_size_hint(), limit) : 0);
    // The compressed bytes are bounded too: zero padding or empty members
    // could otherwise run on without end.
    uint64_t compressed = 0;
    std::unique_ptr<Decompressor> decoder = make_decompressor(*compression, name);
    TextSink sink = [&text](std::string_view piece) { text.append(piece); };
    for (size_t got = held; got != 0; got = input.read_some(buffer.data(), buffer.size())) {
        compressed += got;
        if (compressed > limit)
            throw InputError(name + " holds more than " + size_text(limit) +
                             ", the input limit (--input-limit raises it).");
        decoder->feed(std::string_view(buffer.data(), got), sink);
    }
    decoder->finish(sink);
}

std::string read_input_file(const std::string &path, uint64_t limit) {
    TextCollector text(input_name(path), limit);
    stream_input_file(path, limit, text);
    return text.take_text();
}

}  // namespace velk::host
