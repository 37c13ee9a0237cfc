#include "host/formats/input_file.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string_view>

namespace velk::host {

namespace {

constexpr std::string_view kGzipMagic("\x1f\x8b", 2);
constexpr std::string_view kXzMagic("\xfd\x37\x7a\x58\x5a\x00", 6);

[[noreturn]] void damaged(const std::string &path, const std::string &kind,
                          const std::string &why) {
    throw std::runtime_error(path + ": the " + kind + " stream is damaged (" + why + ").");
}

std::string gunzip(const std::string &compressed, const std::string &path) {
    z_stream stream{};
    // 16 + MAX_WBITS: a gzip wrapper, not a bare zlib stream.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        throw std::runtime_error(path + ": cannot start gzip decompression.");
    std::string out;
    // zlib counts its input in 32-bit units: feed it in slices.
    size_t fed = 0;
    auto feed = [&] {
        size_t slice = std::min<size_t>(compressed.size() - fed, size_t{1} << 30);
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.data() + fed));
        stream.avail_in = static_cast<uInt>(slice);
        fed += slice;
    };
    feed();
    char buffer[1 << 16];
    int status = Z_OK;
    while (true) {
        if (stream.avail_in == 0 && fed < compressed.size()) feed();
        stream.next_out = reinterpret_cast<Bytef *>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
        bool input_left = stream.avail_in != 0 || fed < compressed.size();
        if (status == Z_STREAM_END) {
            // Concatenated gzip members (as `cat a.gz b.gz` makes) form one file.
            if (!input_left) break;
            inflateReset(&stream);
            continue;
        }
        if (status != Z_OK) break;
        if (!input_left && stream.avail_out != 0) break;
    }
    std::string why = stream.msg != nullptr ? stream.msg : "it ends before the end of the data";
    inflateEnd(&stream);
    if (status != Z_STREAM_END) damaged(path, "gzip", why);
    return out;
}

std::string unxz(const std::string &compressed, const std::string &path) {
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_stream_decoder(&stream, UINT64_MAX, LZMA_CONCATENATED) != LZMA_OK)
        throw std::runtime_error(path + ": cannot start xz decompression.");
    std::string out;
    stream.next_in = reinterpret_cast<const uint8_t *>(compressed.data());
    stream.avail_in = compressed.size();
    uint8_t buffer[1 << 16];
    lzma_ret status = LZMA_OK;
    while (status == LZMA_OK) {
        stream.next_out = buffer;
        stream.avail_out = sizeof buffer;
        status = lzma_code(&stream, stream.avail_in == 0 ? LZMA_FINISH : LZMA_RUN);
        out.append(reinterpret_cast<char *>(buffer), sizeof buffer - stream.avail_out);
    }
    lzma_end(&stream);
    switch (status) {
        case LZMA_STREAM_END:
            return out;
        case LZMA_BUF_ERROR:
            damaged(path, "xz", "it ends before the end of the data");
        case LZMA_DATA_ERROR:
            damaged(path, "xz", "corrupt data");
        case LZMA_FORMAT_ERROR:
            damaged(path, "xz", "not in the xz format");
        case LZMA_OPTIONS_ERROR:
            damaged(path, "xz", "unsupported options");
        case LZMA_MEM_ERROR:
            throw std::runtime_error(path + ": out of memory while decompressing.");
        default:
            damaged(path, "xz", "decoder status " + std::to_string(status));
    }
}

// The content of `path` as stored.
std::string read_raw_file(const std::string &path) {
    if (path == "-") {
        std::string text{std::istreambuf_iterator<char>(std::cin),
                         std::istreambuf_iterator<char>()};
        if (std::cin.bad()) throw std::runtime_error("cannot read standard input.");
        return text;
    }
    FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno) + ".");
    std::string text;
    char buffer[1 << 16];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    bool failed = std::ferror(file) != 0;
    int error = errno;
    std::fclose(file);
    if (failed) throw std::runtime_error("cannot read " + path + ": " + std::strerror(error) + ".");
    return text;
}

}  // namespace

std::string input_name(const std::string &path) { return path == "-" ? "standard input" : path; }

std::string read_input_file(const std::string &path) {
    std::string content = read_raw_file(path);
    std::string_view view(content);
    if (view.substr(0, kGzipMagic.size()) == kGzipMagic) return gunzip(content, input_name(path));
    if (view.substr(0, kXzMagic.size()) == kXzMagic) return unxz(content, input_name(path));
    return content;
}

}  // namespace velk::host
