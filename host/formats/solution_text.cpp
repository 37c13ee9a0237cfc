/*
 * Turns a list of variable values into compact text and back. Writing lays out a count and one
 * byte per variable, compresses that with zlib and encodes it in Base64. Reading undoes the steps
 * in reverse and checks each one, so an error says whether the Base64, the stream, the count or a
 * value was at fault. The caller's variable limit bounds how much is decompressed.
 */
#include "host/formats/solution_text.h"

#include <zlib.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <vector>

#include "host/formats/base64.h"
#include "host/formats/input_error.h"

namespace velk::host {

namespace {

constexpr char kExpected[] = "expected a Base64 string of a zlib-compressed binary Solution";

std::string_view trim(std::string_view text) {
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

[[noreturn]] void reject(const std::string &source, const std::string &problem) {
    throw InputError(source + ": " + kExpected + " (" + problem + ").");
}

// The inflated bytes, at most `max_size` of them; nullopt with `problem` set
// when the stream is damaged, truncated, followed by more bytes or longer.
std::optional<std::string> inflate_all(const std::string &compressed, uint64_t max_size,
                                       std::string &problem) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        problem = "the decompressor could not start";
        return std::nullopt;
    }
    std::string out;
    std::vector<char> piece(size_t{1} << 16);
    size_t fed = 0;
    int status = Z_OK;
    while (status == Z_OK) {
        // New input is handed over only after zlib has used up the last slice, because next_in and
        // avail_in carry its position between calls. `fed` counts bytes handed over, not bytes
        // consumed.
        if (stream.avail_in == 0 && fed < compressed.size()) {
            // zlib counts its input in 32-bit units.
            size_t slice = std::min<size_t>(compressed.size() - fed, size_t{1} << 30);
            stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.data() + fed));
            stream.avail_in = static_cast<uInt>(slice);
            fed += slice;
        }
        stream.next_out = reinterpret_cast<Bytef *>(piece.data());
        stream.avail_out = static_cast<uInt>(piece.size());
        status = inflate(&stream, Z_NO_FLUSH);
        size_t made = piece.size() - stream.avail_out;
        // The output never exceeds max_size, so this subtraction cannot wrap, whereas a sum could.
        // With a limit of 108 and 100 bytes kept, a piece of 9 stops the loop before it is
        // appended.
        if (made > max_size - out.size()) {
            problem = "it inflates to more than the " + std::to_string(max_size) +
                      " bytes of a Solution of the challenge's size";
            break;
        }
        out.append(piece.data(), made);
        // Z_BUF_ERROR means that no progress was possible. With all input used the stream is
        // truncated; otherwise it is not fatal, and the status goes back to Z_OK so that the loop
        // feeds more.
        if (status == Z_BUF_ERROR && stream.avail_in == 0 && fed == compressed.size()) break;
        if (status == Z_BUF_ERROR) status = Z_OK;
    }
    // Unread bytes may lie in the current slice or in slices not yet handed over.
    bool input_left = stream.avail_in != 0 || fed < compressed.size();
    // A problem already set by the size limit is kept. Otherwise only Z_STREAM_END with no input
    // left counts as success, and a missing zlib message is taken as truncation.
    if (problem.empty() && status == Z_STREAM_END && input_left) {
        problem = "bytes follow the end of the zlib stream";
    } else if (problem.empty() && status != Z_STREAM_END) {
        problem = stream.msg != nullptr ? std::string("the zlib stream is damaged: ") + stream.msg
                                        : std::string("the zlib stream is truncated");
    }
    inflateEnd(&stream);
    if (!problem.empty()) return std::nullopt;
    return out;
}

}  // namespace

std::string format_solution_text(const std::vector<uint8_t> &variables) {
    std::string binary(8 + variables.size(), '\0');
    uint64_t count = variables.size();
    // Lowest byte first: 300 variables give 0x2c, 0x01 and six zero bytes.
    for (size_t i = 0; i < 8; ++i) binary[i] = static_cast<char>(count >> (8 * i) & 0xff);
    // Any nonzero value is written as 1, since the reader refuses bytes above 1.
    for (size_t i = 0; i < variables.size(); ++i) binary[8 + i] = variables[i] != 0 ? 1 : 0;

    uLongf size = compressBound(binary.size());
    std::string compressed(size, '\0');
    if (compress2(reinterpret_cast<Bytef *>(compressed.data()), &size,
                  reinterpret_cast<const Bytef *>(binary.data()), binary.size(),
                  Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("cannot compress a solution of " + std::to_string(count) +
                                 " variables.");
    // compressBound gave an upper limit and compress2 set `size` to the length used. Unless cut,
    // the spare zero bytes would be encoded too, and inflate_all would reject them as bytes after
    // the stream.
    compressed.resize(size);
    return base64_encode(compressed);
}

std::vector<uint8_t> parse_solution_text(std::string_view text, const std::string &source,
                                         uint64_t max_variables) {
    std::string problem;
    std::string_view word = trim(text);
    if (word.empty()) reject(source, "the text is empty");
    std::optional<std::string> compressed = base64_decode(word, problem);
    if (!compressed) reject(source, "Base64: " + problem);
    // The binary form: an 8-byte count, then one byte per variable.
    uint64_t max_size = max_variables > UINT64_MAX - 8 ? UINT64_MAX : max_variables + 8;
    std::optional<std::string> binary = inflate_all(*compressed, max_size, problem);
    if (!binary) reject(source, problem);
    if (binary->size() < 8) reject(source, "the binary form is shorter than its 8-byte length");
    uint64_t count = 0;
    for (size_t i = 0; i < 8; ++i) count |= uint64_t{static_cast<uint8_t>((*binary)[i])} << (8 * i);
    // The length check above keeps the subtraction from wrapping. The announced count is only
    // compared, never used to allocate, and fewer variables than max_variables are accepted here.
    if (count != binary->size() - 8)
        reject(source, "the binary form announces " + std::to_string(count) +
                           " variables but holds " + std::to_string(binary->size() - 8));
    std::vector<uint8_t> variables(binary->begin() + 8, binary->end());
    for (size_t i = 0; i < variables.size(); ++i)
        if (variables[i] > 1)
            reject(source, "the value of variable " + std::to_string(i + 1) + " is " +
                               std::to_string(variables[i]) + ", not 0 or 1");
    return variables;
}

}  // namespace velk::host
