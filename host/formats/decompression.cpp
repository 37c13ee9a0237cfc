/*
 * Unpacks gzip, bzip2, xz and lzma data that arrives in pieces, handing the plain bytes to a sink
 * in chunks. compression_of() tells the format from the first bytes, and make_decompressor()
 * builds its decoder; feed() then takes the pieces in order, and finish() reports a stream that
 * stops short. The gzip and bzip2 decoders share a base class that walks through concatenated
 * streams and zero padding, which liblzma does itself for xz. Damaged data and lack of memory
 * reported by a decoder end in an InputError naming the input.
 */
#include "host/formats/decompression.h"

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "host/formats/input_error.h"
#include "host/formats/size_text.h"

namespace velk::host {

namespace {

// Size of each decoder's output buffer, 256 KiB, and so the largest chunk a sink gets at once.
constexpr size_t kPieceSize = size_t{1} << 18;
// zlib and bzip2 count their input in 32-bit units.
constexpr size_t kLargestSlice = size_t{1} << 30;
// A decoder's own tables (the xz dictionary, mostly); the files velk reads
// are made with at most 64 MiB of dictionary.
constexpr uint64_t kDecoderMemoryLimit = uint64_t{1} << 30;

// For example, "a.gz: the gzip stream is damaged (corrupt data)."
[[noreturn]] void damaged(const std::string &name, const char *kind, const std::string &why) {
    throw InputError(name + ": the " + kind + " stream is damaged (" + why + ").");
}

[[noreturn]] void out_of_memory(const std::string &name, const char *kind) {
    throw InputError(name + ": out of memory while decompressing its " + kind + " stream.");
}

// Formats whose file may hold several streams one after another (as
// `cat a.gz b.gz` makes) and, at the end, zero padding, which the format's
// own tool accepts too.
class ConcatenatedDecompressor : public Decompressor {
public:
    ConcatenatedDecompressor(const std::string &name, const char *kind)
        : name_(name), kind_(kind), piece_(kPieceSize) {}

    void feed(std::string_view compressed, const TextSink &sink) final {
        while (!compressed.empty()) {
            // Padding, once begun, lasts to the end of the file: later pieces may hold zeros only.
            if (padding_) {
                if (compressed.find_first_not_of('\0') != std::string_view::npos)
                    damaged(name_, kind_, "bytes other than zero padding follow its end");
                return;
            }
            // What follows a finished stream is decided only when another byte comes, as a stream
            // may end exactly with a piece. A zero byte starts no gzip or bzip2 header, so it
            // means padding; anything else must be a new stream.
            if (ended_) {
                if (compressed[0] == '\0') {
                    padding_ = true;
                    continue;
                }
                restart();
                ended_ = false;
            }
            std::string_view slice = compressed.substr(0, kLargestSlice);
            // decode() returns what it left. If a stream ends after 70 of 100 bytes, 70 are
            // removed and the other 30 go round again as the next stream or padding.
            compressed.remove_prefix(slice.size() - decode(slice, sink));
        }
    }

    void finish(const TextSink &) final {
        // ended_ starts false and is cleared when another stream begins, so empty input and a
        // truncated later stream are both reported.
        if (!ended_) damaged(name_, kind_, "it ends before the end of the data");
    }

protected:
    // Decodes from `slice` until it is used up or the stream ends (which
    // sets ended_); returns how many of its bytes are left.
    virtual size_t decode(std::string_view slice, const TextSink &sink) = 0;
    // Starts the next stream of the file.
    virtual void restart() = 0;

    const std::string name_;
    // Kept as a pointer and not copied, so it must be given a string that outlives the decoder, as
    // the literals below do.
    const char *const kind_;
    std::vector<char> piece_;
    // True between streams: decode() sets it and feed() clears it after restart().
    bool ended_ = false;

private:
    bool padding_ = false;
};

class GzipDecompressor final : public ConcatenatedDecompressor {
public:
    explicit GzipDecompressor(const std::string &name) : ConcatenatedDecompressor(name, "gzip") {
        // 16 + MAX_WBITS: a gzip wrapper, not a bare zlib stream.
        if (inflateInit2(&stream_, 16 + MAX_WBITS) != Z_OK) out_of_memory(name_, kind_);
    }
    ~GzipDecompressor() override { inflateEnd(&stream_); }

private:
    size_t decode(std::string_view slice, const TextSink &sink) override {
        // The cast is needed because zlib's field is not const by default; inflate only reads the
        // input.
        stream_.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(slice.data()));
        stream_.avail_in = static_cast<uInt>(slice.size());
        // Goes on while the buffer comes back full, even with the input used up, because inflate
        // may still hold output that did not fit.
        do {
            stream_.next_out = reinterpret_cast<Bytef *>(piece_.data());
            stream_.avail_out = static_cast<uInt>(piece_.size());
            int status = inflate(&stream_, Z_NO_FLUSH);
            // Called before the status is judged, so bytes decoded ahead of damage still reach the
            // sink. The next round overwrites piece_, so a sink must use or copy the view before
            // it returns.
            sink(std::string_view(piece_.data(), piece_.size() - stream_.avail_out));
            if (status == Z_STREAM_END) {
                ended_ = true;
                break;
            }
            if (status == Z_BUF_ERROR) break;  // no progress: it needs more input
            if (status == Z_MEM_ERROR) out_of_memory(name_, kind_);
            if (status != Z_OK)
                damaged(name_, kind_, stream_.msg != nullptr ? stream_.msg : "corrupt data");
        } while (stream_.avail_in != 0 || stream_.avail_out == 0);
        // After the end of a stream these bytes belong to whatever follows it.
        return stream_.avail_in;
    }

    // Keeps the allocated state and the gzip setting; decode() sets the input and output pointers
    // afresh.
    void restart() override { inflateReset(&stream_); }

    z_stream stream_{};
};

class Bzip2Decompressor final : public ConcatenatedDecompressor {
public:
    explicit Bzip2Decompressor(const std::string &name) : ConcatenatedDecompressor(name, "bzip2") {
        start();
    }
    ~Bzip2Decompressor() override { BZ2_bzDecompressEnd(&stream_); }

private:
    void start() {
        // bzlib has no reset call, so every stream starts from a zeroed struct, whose null
        // allocators select the library's defaults.
        stream_ = bz_stream{};
        if (BZ2_bzDecompressInit(&stream_, 0, 0) != BZ_OK) out_of_memory(name_, kind_);
    }

    size_t decode(std::string_view slice, const TextSink &sink) override {
        stream_.next_in = const_cast<char *>(slice.data());
        stream_.avail_in = static_cast<unsigned>(slice.size());
        // The same loop as for gzip, but without a case for lack of progress: bzlib answers BZ_OK
        // when it merely needs more input.
        do {
            stream_.next_out = piece_.data();
            stream_.avail_out = static_cast<unsigned>(piece_.size());
            int status = BZ2_bzDecompress(&stream_);
            sink(std::string_view(piece_.data(), piece_.size() - stream_.avail_out));
            if (status == BZ_STREAM_END) {
                ended_ = true;
                break;
            }
            if (status == BZ_MEM_ERROR) out_of_memory(name_, kind_);
            // Also the message when bytes after a complete stream do not begin another one.
            if (status == BZ_DATA_ERROR_MAGIC) damaged(name_, kind_, "not in the bzip2 format");
            if (status != BZ_OK) damaged(name_, kind_, "corrupt data");
        } while (stream_.avail_in != 0 || stream_.avail_out == 0);
        return stream_.avail_in;
    }

    void restart() override {
        // Frees the finished stream's tables, whose pointers start() is about to overwrite.
        BZ2_bzDecompressEnd(&stream_);
        start();
    }

    bz_stream stream_{};
};

// xz (concatenated streams and their padding handled by liblzma itself) and
// the older lzma format, one stream.
class LzmaDecompressor final : public Decompressor {
public:
    LzmaDecompressor(const std::string &name, Compression compression)
        : name_(name), kind_(compression_name(compression)), piece_(kPieceSize) {
        // With LZMA_CONCATENATED the xz decoder reports the end only under LZMA_FINISH, since
        // another stream might follow. The lzma decoder can reach its end during feed().
        lzma_ret started =
            compression == Compression::Xz
                ? lzma_stream_decoder(&stream_, kDecoderMemoryLimit, LZMA_CONCATENATED)
                : lzma_alone_decoder(&stream_, kDecoderMemoryLimit);
        if (started != LZMA_OK) out_of_memory(name_, kind_);
    }
    ~LzmaDecompressor() override { lzma_end(&stream_); }

    void feed(std::string_view compressed, const TextSink &sink) override {
        // liblzma reports LZMA_BUF_ERROR after repeated calls without progress, which fail() would
        // turn into a truncated stream; empty pieces must not cause that.
        if (compressed.empty()) return;
        if (ended_) damaged(name_, kind_, "bytes follow its end");
        stream_.next_in = reinterpret_cast<const uint8_t *>(compressed.data());
        stream_.avail_in = compressed.size();
        code(LZMA_RUN, sink);
    }

    void finish(const TextSink &sink) override {
        // An lzma stream may have ended in feed() already, and then nothing is left to decode.
        if (!ended_) code(LZMA_FINISH, sink);
    }

private:
    // With LZMA_RUN this returns once the input is used up and the output has room to spare. With
    // LZMA_FINISH it runs until the stream ends or fails.
    void code(lzma_action action, const TextSink &sink) {
        while (true) {
            stream_.next_out = reinterpret_cast<uint8_t *>(piece_.data());
            stream_.avail_out = piece_.size();
            lzma_ret status = lzma_code(&stream_, action);
            sink(std::string_view(piece_.data(), piece_.size() - stream_.avail_out));
            if (status == LZMA_STREAM_END) {
                ended_ = true;
                // Reached when an lzma stream ends inside a piece; feed() catches bytes that come
                // in a later one.
                if (stream_.avail_in != 0) damaged(name_, kind_, "bytes follow its end");
                return;
            }
            if (status != LZMA_OK) fail(status);
            // A full buffer may mean that more output is waiting, so only a partly filled one ends
            // the round.
            if (action == LZMA_RUN && stream_.avail_in == 0 && stream_.avail_out != 0) return;
        }
    }

    [[noreturn]] void fail(lzma_ret status) const {
        // Each case calls a function that does not return, so none falls through to the next.
        switch (status) {
            case LZMA_BUF_ERROR:
                damaged(name_, kind_, "it ends before the end of the data");
            case LZMA_DATA_ERROR:
                damaged(name_, kind_, "corrupt data");
            case LZMA_FORMAT_ERROR:
                damaged(name_, kind_, std::string("not in the ") + kind_ + " format");
            case LZMA_OPTIONS_ERROR:
                damaged(name_, kind_, "unsupported options");
            case LZMA_MEMLIMIT_ERROR:
                damaged(name_, kind_,
                        "it needs more than " + size_text(kDecoderMemoryLimit) +
                            " of memory to decode");
            case LZMA_MEM_ERROR:
                out_of_memory(name_, kind_);
            default:
                damaged(name_, kind_, "decoder status " + std::to_string(status));
        }
    }

    const std::string name_;
    const char *const kind_;
    std::vector<char> piece_;
    lzma_stream stream_ = LZMA_STREAM_INIT;
    bool ended_ = false;
};

}  // namespace

// Returns string literals, so LzmaDecompressor can keep the pointer.
const char *compression_name(Compression compression) {
    switch (compression) {
        case Compression::Gzip:
            return "gzip";
        case Compression::Bzip2:
            return "bzip2";
        case Compression::Xz:
            return "xz";
        case Compression::Lzma:
            return "lzma";
    }
    return "unknown";
}

std::optional<Compression> compression_of(std::string_view head) {
    // substr shortens at the end of `head`, so a head shorter than the magic simply does not
    // match.
    auto starts = [&](std::string_view magic) { return head.substr(0, magic.size()) == magic; };
    if (starts(std::string_view("\x1f\x8b", 2))) return Compression::Gzip;
    // The digit is bzip2's block size: "BZh9" passes, while "BZh0" and a bare "BZh" do not.
    if (starts("BZh") && head.size() > 3 && head[3] >= '1' && head[3] <= '9')
        return Compression::Bzip2;
    // The length is given because this magic ends in a zero byte, which a plain literal would
    // lose.
    if (starts(std::string_view("\xfd\x37\x7a\x58\x5a\x00", 6))) return Compression::Xz;
    // The lzma format has no magic: its usual first bytes are the default
    // properties (0x5d) and the low bytes of a dictionary size that is a
    // multiple of 64 KiB.
    if (starts(std::string_view("\x5d\x00\x00", 3))) return Compression::Lzma;
    return std::nullopt;
}

std::unique_ptr<Decompressor> make_decompressor(Compression compression, const std::string &name) {
    switch (compression) {
        case Compression::Gzip:
            return std::make_unique<GzipDecompressor>(name);
        case Compression::Bzip2:
            return std::make_unique<Bzip2Decompressor>(name);
        case Compression::Xz:
        case Compression::Lzma:
            return std::make_unique<LzmaDecompressor>(name, compression);
    }
    // Reached only by a value outside the enum. That is a mistake in the program and not in the
    // input, hence no InputError.
    throw std::logic_error("unknown compression");
}

}  // namespace velk::host
