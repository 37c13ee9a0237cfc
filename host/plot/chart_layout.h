// Laying out a chart on a page of a given size: the axes' ranges and
// scales, their ticks, and every point, guide and text in page units
// (pixels of a PNG, points of an SVG or PDF; y grows downwards). Drawing
// the layout is chart_file's business; this part needs no graphics library.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "host/campaigns/plot_data.h"
#include "host/plot/chart_size.h"

namespace velk::host {

// One axis: the range it shows, in axis units (the value, or its log10 on
// a log axis), and the page coordinates of the range's ends.
struct ChartAxis {
    double low = 0, high = 1;
    bool log = false;
    double from = 0, to = 1;

    // The page coordinate of a value in axis units.
    double place(double units) const { return from + (units - low) / (high - low) * (to - from); }
    // The page coordinate of a data value (above 0 on a log axis).
    double position(double value) const;
};

// A tick of an axis, at a page coordinate along it; minor ticks (between
// the powers of ten of a log axis) carry no label and no grid line.
struct ChartTick {
    double at = 0;
    std::string label;
    bool minor = false;
};

struct PlacedText {
    std::string words;
    double x = 0, y = 0;  // the anchor; y is the middle of the text's height
    double size = 12;
    double align = 0;  // 0 left of the anchor's x, 0.5 centred, 1 right
    bool bold = false;
    bool upright = false;  // turned a quarter anticlockwise, read upwards
};

struct PlacedSeries {
    std::string label;
    std::vector<std::pair<double, double>> points;  // page coordinates
    bool joined = true;
    bool filled = true;
    // Marks at the points: always for a scatter, for a curve of few points.
    bool marked = true;
    // The index of its colour in the drawing's palette, and of its mark's
    // shape and its line's dashes.
    size_t colour = 0;
    size_t style = 0;
    // Marks at every mark_every-th point from mark_offset on.
    size_t mark_every = 1, mark_offset = 0;
};

// The legend's size, the same in the layout and the drawing.
inline constexpr double kLegendText = 12, kLegendRow = 20, kLegendMargin = 12, kLegendInset = 48;

// Where the legend sits inside the plot area.
enum class LegendCorner { TopLeft, TopRight, BottomLeft, BottomRight };

struct PlacedGuide {
    std::pair<double, double> from, to;  // page coordinates
    PlacedText label;
};

struct ChartLayout {
    ChartSize size;
    // The plot area, which the frame surrounds and the curves are clipped to.
    double left = 0, right = 0, top = 0, bottom = 0;
    ChartAxis x, y;
    std::vector<ChartTick> x_ticks, y_ticks;
    std::vector<PlacedText> texts;  // title, axis labels, tick labels
    std::vector<PlacedGuide> guides;
    std::vector<PlacedSeries> series;
    // In the middle of the plot area when no series has a point.
    std::vector<PlacedText> empty_note;
    // The corner that covers the fewest points and guides.
    LegendCorner legend = LegendCorner::TopLeft;
};

// Lays out `chart` on a page of `size` (within kSmallestChart and
// kLargestChart): a log axis spans the data's range, a linear one starts
// at 0 or below its smallest value, both leave room so that no mark sits on
// the frame, and the guides' lines lie within the range; the legend goes
// to the corner where it hides the least.
ChartLayout lay_out_chart(const Chart &chart, ChartSize size);

}  // namespace velk::host
