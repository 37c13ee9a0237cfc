/*
 * Reads and writes the two difficulty parameters as key=value text and derives a clause count from
 * them. parse_track walks the pairs once and notes which keys it has seen, so their order is free
 * while repeats and omissions are refused. Nothing is trimmed, so a space makes a key unknown or a
 * value invalid.
 */
#include "host/formats/track_text.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "host/formats/escaped_text.h"
#include "host/formats/input_error.h"

namespace velk::host {

namespace {

constexpr std::string_view kVariablesKey = "num_variables";
constexpr std::string_view kRatioKey = "clause_ratio_permille";

[[noreturn]] void reject(std::string_view text, const std::string &what) {
    throw InputError("track text \"" + escaped(text) + "\": " + what + ".");
}

// The value of `pair` as a decimal number no greater than `max`.
uint64_t parse_value(std::string_view text, std::string_view pair, std::string_view value,
                     uint64_t max) {
    uint64_t result = 0;
    bool in_range = !value.empty();
    for (char ch : value) {
        if (ch < '0' || ch > '9') {
            in_range = false;
            break;
        }
        uint64_t digit = static_cast<uint64_t>(ch - '0');
        // Tests for overflow before multiplying. With a maximum of 4294967295 and 429496729 read
        // so far, a next digit of 5 passes, while 6 lowers the bound to 429496728 and is refused.
        if (result > (max - digit) / 10) {
            in_range = false;
            break;
        }
        result = result * 10 + digit;
    }
    if (!in_range)
        reject(text, "the value in \"" + escaped(pair) + "\" is not a decimal number in 0.." +
                         std::to_string(max));
    return result;
}

}  // namespace

uint64_t track_clause_count(const Track &track) {
    // 7 variables at 4267 permille give 29869 / 1000, so 29 clauses. Integer arithmetic could give
    // other counts once the product is too large for a double to hold exactly.
    double clauses =
        std::floor(double(track.num_variables) * double(track.clause_ratio_permille) / 1000.0);
    // The constant is 2^64; converting a double that large to uint64_t would be undefined.
    if (clauses >= 18446744073709551616.0) return UINT64_MAX;
    return static_cast<uint64_t>(clauses);
}

Track parse_track(std::string_view text) {
    Track track;
    bool seen_variables = false;
    bool seen_ratio = false;
    size_t start = 0;
    // The loop ends at the pair with no comma after it, so a trailing comma leaves an empty last
    // pair, which is refused, as is empty text.
    for (int index = 1;; ++index) {
        size_t comma = text.find(',', start);
        std::string_view pair = text.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        if (pair.empty()) reject(text, "pair " + std::to_string(index) + " is empty");
        size_t equals = pair.find('=');
        if (equals == std::string_view::npos)
            reject(text, "the pair \"" + escaped(pair) + "\" has no '='");
        std::string_view key = pair.substr(0, equals);
        // The split is at the first '=', so a second one falls into the value and fails as a
        // non-digit.
        std::string_view value = pair.substr(equals + 1);
        if (key == kVariablesKey) {
            if (seen_variables) reject(text, "the key num_variables is given twice");
            track.num_variables = parse_value(text, pair, value, UINT64_MAX);
            seen_variables = true;
        } else if (key == kRatioKey) {
            if (seen_ratio) reject(text, "the key clause_ratio_permille is given twice");
            // The UINT32_MAX bound makes the narrowing cast lossless.
            track.clause_ratio_permille =
                static_cast<uint32_t>(parse_value(text, pair, value, UINT32_MAX));
            seen_ratio = true;
        } else {
            reject(text, "the pair \"" + escaped(pair) + "\" has the unknown key \"" +
                             escaped(key) +
                             "\" (the keys are num_variables and clause_ratio_permille)");
        }
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    if (!seen_variables) reject(text, "the key num_variables is missing");
    if (!seen_ratio) reject(text, "the key clause_ratio_permille is missing");
    return track;
}

std::string format_track(const Track &track) {
    return std::string(kVariablesKey) + "=" + std::to_string(track.num_variables) + "," +
           std::string(kRatioKey) + "=" + std::to_string(track.clause_ratio_permille);
}

}  // namespace velk::host
