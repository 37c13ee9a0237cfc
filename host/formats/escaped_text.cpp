/*
 * Makes arbitrary bytes fit for messages or JSON. The two UTF-8 functions walk the text by the
 * length one shared helper reports, where 0 marks a byte that starts no well-formed sequence. The
 * ASCII escaper also renders such bytes, one at a time.
 */
#include "host/formats/escaped_text.h"

namespace velk::host {

std::string escaped(std::string_view text) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // A plain char may be signed: 0xe9 would then be negative, and the shift below would index
        // before kDigits.
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte <= 0x7e) {
            out.push_back(c);
        } else {
            out += "\\x";
            out.push_back(kDigits[byte >> 4]);
            out.push_back(kDigits[byte & 15]);
        }
    }
    return out;
}

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text`
// (RFC 3629: no overlong form, no surrogate, nothing above U+10FFFF), or 0.
size_t utf8_sequence_length(std::string_view text) {
    // Reads the first byte unchecked, so callers pass only non-empty text.
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    size_t length = lead >= 0xc2 && lead <= 0xdf   ? 2
                    : lead >= 0xe0 && lead <= 0xef ? 3
                    : lead >= 0xf0 && lead <= 0xf4 ? 4
                                                   : 0;
    if (length == 0 || text.size() < length) return 0;
    for (size_t i = 1; i < length; ++i)
        if ((byte(i) & 0xc0) != 0x80) return 0;
    // The second byte settles what the lead leaves open: e0 80 is overlong, ed a0 a surrogate, f4
    // 90 above U+10FFFF.
    unsigned char second = byte(1);
    if ((lead == 0xe0 && second < 0xa0) || (lead == 0xed && second > 0x9f) ||
        (lead == 0xf0 && second < 0x90) || (lead == 0xf4 && second > 0x8f))
        return 0;
    return length;
}

}  // namespace

std::string valid_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        size_t length = utf8_sequence_length(text);
        if (length == 0) {
            // Skipping a single byte lets a sequence right after a broken one survive: e2 82 41
            // gives \xe2\x82A.
            out += escaped(text.substr(0, 1));
            length = 1;
        } else {
            out.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    return out;
}

bool is_valid_utf8(std::string_view text) {
    while (!text.empty()) {
        size_t length = utf8_sequence_length(text);
        if (length == 0) return false;
        text.remove_prefix(length);
    }
    return true;
}

std::string quoted_command(std::string_view command) {
    char quote = command.find('\'') == std::string_view::npos ? '\'' : '"';
    return quote + escaped(command) + quote;
}

}  // namespace velk::host
