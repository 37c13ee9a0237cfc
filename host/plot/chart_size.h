// The size of a picture, as a user writes it: WIDTHxHEIGHT.
#pragma once

#include <string_view>

namespace velk::host {

// Pixels of a PNG, points of an SVG or PDF.
struct ChartSize {
    int width = 800;
    int height = 500;
};

// The sizes a chart may have, each side within these bounds.
inline constexpr ChartSize kSmallestChart{320, 240};
inline constexpr ChartSize kLargestChart{8000, 8000};

// "1200x750" (or "1200X750"). Throws InputError naming the text
// and the range unless both sides are whole numbers within kSmallestChart
// and kLargestChart.
ChartSize parse_chart_size(std::string_view text);

}  // namespace velk::host
