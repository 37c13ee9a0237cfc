#include "host/formats/seed_text.h"

#include <stdexcept>

#include "host/formats/escaped_text.h"
#include "host/formats/input_error.h"

namespace velk::host {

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
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 15]);
    }
    return text;
}

}  // namespace velk::host
