/*
 * Converts between raw bytes and padded Base64 text, three bytes to four characters, with each
 * group held in the low 24 bits of one integer. Decoding accepts only the text that encoding would
 * produce, so two different texts never give the same bytes. It checks the length first, then each
 * group as it is read, and stops at the first problem.
 */
#include "host/formats/base64.h"

#include <cstdint>

namespace velk::host {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::string base64_encode(std::string_view bytes) {
    std::string text;
    // A started group still takes four characters: 4 bytes need (4 + 2) / 3 * 4 = 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        size_t left = bytes.size() - i;
        // The cast to uint8_t keeps a byte of 0x80 or more from sign-extending into the rest of
        // the group.
        uint32_t group = static_cast<uint8_t>(bytes[i]) << 16;
        if (left > 1) group |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        if (left > 2) group |= static_cast<uint8_t>(bytes[i + 2]);
        text.push_back(kAlphabet[(group >> 18) & 63]);
        text.push_back(kAlphabet[(group >> 12) & 63]);
        text.push_back(left > 1 ? kAlphabet[(group >> 6) & 63] : '=');
        text.push_back(left > 2 ? kAlphabet[group & 63] : '=');
    }
    return text;
}

std::optional<std::string> base64_decode(std::string_view text, std::string &problem) {
    if (text.size() % 4 != 0) {
        problem = "its length " + std::to_string(text.size()) + " is not a multiple of 4";
        return std::nullopt;
    }
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        size_t padding = 0;
        // Only the last group may be padded. An '=' anywhere else goes to sextet() and is refused
        // there.
        if (last) padding = text[i + 3] == '=' ? (text[i + 2] == '=' ? 2 : 1) : 0;
        uint32_t group = 0;
        for (size_t j = 0; j < 4; ++j) {
            char c = text[i + j];
            // Padded places count as zero bits: "TQ==" gives 0x4d0000, of which one byte, 'M', is
            // kept, while "TR==" gives 0x4d1000 and is refused below.
            int value = j >= 4 - padding ? 0 : sextet(c);
            if (value < 0) {
                problem = c == '=' ? "padding '=' appears before the end at position " +
                                         std::to_string(i + j)
                                   : "the character at position " + std::to_string(i + j) +
                                         " is outside the Base64 alphabet";
                return std::nullopt;
            }
            group = group << 6 | static_cast<uint32_t>(value);
        }
        // Canonical text only: the bits that padding drops must be zero.
        if ((padding == 1 && (group & 0xff) != 0) || (padding == 2 && (group & 0xffff) != 0)) {
            problem = "the bits before the padding are not zero";
            return std::nullopt;
        }
        bytes.push_back(static_cast<char>(group >> 16));
        if (padding < 2) bytes.push_back(static_cast<char>(group >> 8 & 0xff));
        if (padding < 1) bytes.push_back(static_cast<char>(group & 0xff));
    }
    return bytes;
}

}  // namespace velk::host
