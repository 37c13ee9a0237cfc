// Text compressed in each form velk reads, made in memory for the tests.
#pragma once

#include <bzlib.h>
#include <gtest/gtest.h>
#include <lzma.h>
#include <zlib.h>

#include <string>

namespace velk::testing {

// Compresses a string in one call per format, with zlib, bzip2 or liblzma. Each function allocates
// a worst-case buffer, has the library finish the whole stream into it, and cuts it to the size
// produced. The EXPECT checks record a library failure in the calling test without stopping it.
inline std::string gzip_text(const std::string &data) {
    z_stream stream{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // Asked after deflateInit2, since the bound depends on the stream's settings.
    std::string out(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

inline std::string bzip2_text(const std::string &data) {
    std::string out(data.size() + data.size() / 100 + 600, '\0');
    // Passed in as the room available and set by the call to the bytes written.
    auto size = static_cast<unsigned>(out.size());
    EXPECT_EQ(BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char *>(data.data()),
                                       static_cast<unsigned>(data.size()), 9, 0, 0),
              BZ_OK);
    out.resize(size);
    return out;
}

// The xz form, or with `lzma_alone` the older lzma form.
inline std::string xz_text(const std::string &data, bool lzma_alone = false) {
    std::string out(lzma_stream_buffer_bound(data.size()) + 64, '\0');
    lzma_stream stream = LZMA_STREAM_INIT;
    lzma_options_lzma options;
    // Only the older form reads these options; the xz encoder takes preset 6 directly.
    lzma_lzma_preset(&options, 6);
    EXPECT_EQ(lzma_alone ? lzma_alone_encoder(&stream, &options)
                         : lzma_easy_encoder(&stream, 6, LZMA_CHECK_CRC64),
              LZMA_OK);
    stream.next_in = reinterpret_cast<const uint8_t *>(data.data());
    stream.avail_in = data.size();
    stream.next_out = reinterpret_cast<uint8_t *>(out.data());
    stream.avail_out = out.size();
    EXPECT_EQ(lzma_code(&stream, LZMA_FINISH), LZMA_STREAM_END);
    out.resize(stream.total_out);
    lzma_end(&stream);
    return out;
}

}  // namespace velk::testing
