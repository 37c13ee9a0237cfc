/*
 * Copies text byte by byte, replacing each byte outside printable ASCII with four characters.
 */
#include "host/formats/escaped_text.h"

namespace velk::host {

std::string escaped(std::string_view text) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Unsigned, so that a byte such as 0xe9 cannot become a negative index into kDigits.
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

}  // namespace velk::host
