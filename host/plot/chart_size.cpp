/*
 * Splits the text at its first x of either case, reads each half as a number and then checks both
 * against the bounds. Malformed text and sides out of range end in two different InputError
 * messages, which share one description of what is allowed.
 */
#include "host/plot/chart_size.h"

#include <charconv>
#include <optional>
#include <stdexcept>
#include <string>

#include "host/formats/escaped_text.h"
#include "host/formats/input_error.h"

namespace velk::host {

namespace {

// A whole number of at most five digits, or nothing.
std::optional<int> side_of(std::string_view text) {
    int value = 0;
    if (text.empty() || text.size() > 5) return std::nullopt;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so its end must also be the end of
    // the text: the "750x3" of "1200x750x3" stops after 750 and counts as no number.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

ChartSize parse_chart_size(std::string_view text) {
    std::string range =
        "each side a whole number, the width " + std::to_string(kSmallestChart.width) + " to " +
        std::to_string(kLargestChart.width) + " and the height " +
        std::to_string(kSmallestChart.height) + " to " + std::to_string(kLargestChart.height) +
        " (pixels of a PNG, points of an SVG or PDF)";
    size_t cross = text.find_first_of("xX");
    std::optional<int> width, height;
    if (cross != std::string_view::npos) {
        width = side_of(text.substr(0, cross));
        height = side_of(text.substr(cross + 1));
    }
    if (!width || !height)
        throw InputError("--size '" + escaped(text) +
                         "' is not WIDTHxHEIGHT, such as 1200x750: " + range + ".");
    // Both halves have parsed to their ends here, so the text holds nothing but digits, minus
    // signs and the x, and the message can quote it unescaped.
    if (*width < kSmallestChart.width || *width > kLargestChart.width ||
        *height < kSmallestChart.height || *height > kLargestChart.height)
        throw InputError("--size " + std::string(text) + " is out of range: " + range + ".");
    return {*width, *height};
}

}  // namespace velk::host
