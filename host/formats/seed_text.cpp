/*
 * Converts 32-byte seeds to and from text and numbers. A seed is either spelled out as 64
 * hexadecimal digits or built from an optional byte prefix, then a number in little-endian order,
 * then zeros; seed_number_of undoes the second form. Malformed text and numbers that do not fit
 * end in an InputError.
 */
#include "host/formats/seed_text.h"

#include <algorithm>
#include <stdexcept>

#include "host/formats/escaped_text.h"
#include "host/formats/input_error.h"
#include "host/formats/text_words.h"

namespace velk::host {

// Returns -1 for a character that is no digit, so callers test both halves before combining them.
int hex_digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

Seed parse_seed_hex(std::string_view text) {
    auto bad = [&] {
        return InputError("seed '" + escaped(text) + "' is not 64 hexadecimal digits");
    };
    if (text.size() != 64) throw bad();
    Seed seed{};
    for (size_t i = 0; i < 32; ++i) {
        int high = hex_digit_value(text[2 * i]);
        int low = hex_digit_value(text[2 * i + 1]);
        if (high < 0 || low < 0) throw bad();
        seed[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return seed;
}

std::string seed_hex(const Seed &seed) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(64);
    for (uint8_t byte : seed) {
        // High half first, the order parse_seed_hex reads: 0xa7 becomes "a7".
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 15]);
    }
    return text;
}

Seed seed_for_number(uint64_t number, const std::vector<uint8_t> &prefix) {
    Seed seed{};
    for (size_t i = 0; i < prefix.size(); ++i) seed[i] = prefix[i];
    // Low byte first: 4660 (0x1234) after a 2-byte prefix sets seed[2] to 0x34 and seed[3] to
    // 0x12. Whatever is left of the number when the seed is full did not fit.
    for (size_t i = prefix.size(); i < seed.size() && number != 0; ++i, number >>= 8)
        seed[i] = static_cast<uint8_t>(number & 0xff);
    if (number != 0) throw InputError("the seed number does not fit beside the prefix.");
    return seed;
}

std::optional<uint64_t> seed_number_of(const Seed &seed, const std::vector<uint8_t> &prefix) {
    if (prefix.size() > seed.size()) return std::nullopt;
    uint64_t number = 0;
    // Reads at most 8 bytes after the prefix, the highest first, so the shifts cannot overflow the
    // number.
    for (size_t i = std::min(seed.size(), prefix.size() + 8); i-- > prefix.size();)
        number = number << 8 | seed[i];
    // Rebuilding the seed checks the prefix and the zeros after the number in one comparison.
    if (seed != seed_for_number(number, prefix)) return std::nullopt;
    return number;
}

Seed parse_seed_argument(std::string_view text) {
    // Length decides first, so 64 decimal digits are read as hexadecimal, not as a number.
    if (text.size() == 64) return parse_seed_hex(text);
    uint64_t number = 0;
    if (!parse_decimal(text, number))
        throw InputError("seed '" + std::string(text) +
                         "' is neither a seed number (decimal, below 2^64) nor 64 "
                         "hexadecimal digits");
    return seed_for_number(number, {});
}

std::vector<uint8_t> parse_seed_prefix(std::string_view hex) {
    auto bad = [&](const std::string &why) {
        return InputError("seed prefix '" + std::string(hex) + "' " + why + ".");
    };
    // An empty prefix passes both checks and gives no bytes.
    if (hex.size() % 2 != 0) throw bad("has an odd number of hexadecimal digits");
    if (hex.size() > 64) throw bad("is longer than the 32 bytes of a seed");
    std::vector<uint8_t> prefix;
    for (size_t i = 0; i < hex.size(); i += 2) {
        int high = hex_digit_value(hex[i]), low = hex_digit_value(hex[i + 1]);
        if (high < 0 || low < 0) throw bad("holds a character that is not a hexadecimal digit");
        prefix.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return prefix;
}

}  // namespace velk::host
