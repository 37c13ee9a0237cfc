/*
 * Converts between byte counts and the text a user types or reads. parse_size reads the digits,
 * turns an optional unit letter into a shift and checks the range before shifting; size_text
 * divides by 1024 for as long as nothing is lost.
 */
#include "host/formats/size_text.h"

#include <charconv>
#include <stdexcept>

#include "host/formats/escaped_text.h"
#include "host/formats/input_error.h"

namespace velk::host {

namespace {

constexpr uint64_t kLargestSize = (uint64_t{1} << 63) - 1;
constexpr const char *kUnits[] = {"bytes", "KiB", "MiB", "GiB", "TiB"};

}  // namespace

uint64_t parse_size(std::string_view text) {
    auto bad = [&] {
        return InputError("the size '" + escaped(text) +
                          "' is not a whole number of bytes from 1 to " +
                          std::to_string(kLargestSize) + ", optionally followed by K, M, G or T");
    };
    uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data()) throw bad();
    std::string_view suffix(end, static_cast<size_t>(text.data() + text.size() - end));
    unsigned shift = 0;
    if (!suffix.empty()) {
        // Setting bit 0x20 folds ASCII upper case to lower, so 'K' and 'k' choose the same shift.
        switch (suffix[0] | 0x20) {
            case 'k':
                shift = 10;
                break;
            case 'm':
                shift = 20;
                break;
            case 'g':
                shift = 30;
                break;
            case 't':
                shift = 40;
                break;
            default:
                throw bad();
        }
        suffix.remove_prefix(1);
        if (suffix == "iB" || suffix == "ib" || suffix == "B" || suffix == "b") suffix = {};
        if (!suffix.empty()) throw bad();
    }
    // Shifting the limit down instead of the value up keeps the check from overflowing: with T the
    // limit is 8388607, so 8388607T passes and 8388608T is refused.
    if (value == 0 || value > kLargestSize >> shift) throw bad();
    return value << shift;
}

std::string size_text(uint64_t bytes) {
    uint64_t count = bytes;
    size_t unit = 0;
    // 2000000000 divides once, to 1953125 KiB, which is not below 1024 and so is printed in bytes.
    while (unit + 1 < std::size(kUnits) && count != 0 && count % 1024 == 0) {
        count /= 1024;
        ++unit;
    }
    // A unit only where it reads at a glance: 512 MiB, not 1953125 KiB.
    if (unit != 0 && count < 1024) return std::to_string(count) + " " + kUnits[unit];
    return bytes == 1 ? "1 byte" : std::to_string(bytes) + " bytes";
}

}  // namespace velk::host
