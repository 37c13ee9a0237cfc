/*
 * Copies text byte by byte into HTML: the five markup characters become character references, and
 * a byte from 0x80 up passes only as part of a sequence that utf8_length accepts.
 */
#include "host/report/html_text.h"

namespace velk::host {

namespace {

// The length of the valid UTF-8 sequence of two to four bytes at `at`, or 0.
size_t utf8_length(std::string_view text, size_t at) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    // 0x80 to 0xC1 give 0, as they are continuation bytes or could only start an overlong form.
    // 0xF5 and above fall through to 3 here and are turned away by the next line.
    size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || at + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i)
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
    // Overlong forms, surrogates and code points above U+10FFFF.
    unsigned char second = byte(at + 1);
    // The second byte settles these cases: E0 9F would encode a code point below U+0800, which
    // fits in two bytes, and ED A0 begins the surrogates at U+D800.
    if (lead == 0xE0 && second < 0xA0) return 0;
    if (lead == 0xED && second >= 0xA0) return 0;
    if (lead == 0xF0 && second < 0x90) return 0;
    if (lead == 0xF4 && second >= 0x90) return 0;
    return length;
}

}  // namespace

std::string html_escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                if (c >= 0x80) {
                    size_t length = utf8_length(text, i);
                    if (length > 0) {
                        out.append(text.substr(i, length));
                        i += length;
                        // Continues the for loop and skips the ++i at its end, since i already
                        // stands on the next character.
                        continue;
                    }
                    // A broken sequence costs one U+FFFD per byte: E2 82 followed by the letter a
                    // gives two of them and then the a.
                    out += "\xEF\xBF\xBD";
                } else if (c < 0x20 && c != '\t' && c != '\n') {
                    out += "\xEF\xBF\xBD";
                } else if (c == 0x7F) {
                    out += "\xEF\xBF\xBD";
                } else {
                    out += char(c);
                }
        }
        ++i;
    }
    return out;
}

}  // namespace velk::host
