#include "host/plot/chart_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace velk::host {

namespace {

// Margins of the plot area: room for the tick labels and the axis labels
// on the left and below (and the caption under them), the title above.
constexpr double kLeft = 90, kRight = 24, kTop = 44, kBottom = 62, kCaption = 16;

// Tick values for a linear axis from `low` to `high`: steps of 1, 2 or 5
// times a power of ten, about six of them.
std::vector<double> linear_ticks(double low, double high) {
    double raw = (high - low) / 6;
    double power = std::pow(10, std::floor(std::log10(raw)));
    double step = power;
    for (double factor : {1.0, 2.0, 5.0, 10.0})
        if (factor * power >= raw) {
            step = factor * power;
            break;
        }
    std::vector<double> ticks;
    for (double t = std::ceil(low / step) * step; t <= high + step * 1e-9; t += step)
        ticks.push_back(std::abs(t) < step * 1e-9 ? 0 : t);
    return ticks;
}

std::string number_text(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// "10" followed by the exponent in superscript digits.
std::string power_text(int exponent) {
    static const char *kSuperscript[] = {"⁰", "¹", "²", "³", "⁴", "⁵", "⁶", "⁷", "⁸", "⁹"};
    std::string digits = std::to_string(std::abs(exponent));
    std::string text = exponent < 0 ? "10⁻" : "10";
    for (char digit : digits) text += kSuperscript[digit - '0'];
    return text;
}

struct Extent {
    double low = INFINITY, high = -INFINITY;
    void take(double value) { low = std::min(low, value), high = std::max(high, value); }
    bool empty() const { return !(low <= high); }
};

// The range of a log axis in powers of ten: the data's, with a little room
// at both ends (a tenth of a decade at least), never whole empty decades.
void log_range(ChartAxis &axis, Extent data) {
    double low = std::log10(data.low), high = std::log10(data.high);
    double room = std::max(0.05 * (high - low), 0.1);
    axis.low = low - room;
    axis.high = high + room;
}

// The range of a linear axis: from 0 (or the smallest value below it) to
// the largest value, with room at the ends. Returns where ticks start.
double linear_range(ChartAxis &axis, Extent data, double top_room) {
    axis.low = std::min(0.0, data.low);
    axis.high = data.high > axis.low ? data.high : axis.low + 1;
    double span = axis.high - axis.low;
    axis.high += top_room * span;
    if (data.low - axis.low < 0.01 * span) axis.low -= 0.03 * span;
    return std::min(0.0, data.low);
}

std::vector<ChartTick> log_ticks(const ChartAxis &axis) {
    std::vector<ChartTick> ticks;
    int first = int(std::ceil(axis.low - 1e-9)), last = int(std::floor(axis.high + 1e-9));
    // At most about eight labelled decades; the minor ticks only where few
    // decades show, and labelled (2 and 5 times) where fewer than two
    // decades would carry a label.
    int step = std::max(1, (last - first + 7) / 8);
    bool minor = axis.high - axis.low <= 4.2;
    bool label_minor = last - first < 1;
    for (int e = int(std::floor(axis.low)); e <= last; ++e) {
        if (e >= first && (e - first) % step == 0)
            ticks.push_back({axis.place(e), power_text(e), false});
        if (!minor) continue;
        for (int m = 2; m <= 9; ++m) {
            double units = e + std::log10(m);
            if (units < axis.low || units > axis.high) continue;
            if (label_minor && (m == 2 || m == 5))
                ticks.push_back(
                    {axis.place(units), std::to_string(m) + "×" + power_text(e), false});
            else
                ticks.push_back({axis.place(units), "", true});
        }
    }
    return ticks;
}

std::vector<ChartTick> linear_axis_ticks(const ChartAxis &axis, double first_tick) {
    std::vector<ChartTick> ticks;
    for (double t : linear_ticks(axis.low, axis.high))
        if (t >= first_tick) ticks.push_back({axis.place(t), number_text(t), false});
    return ticks;
}

// The legend goes to the corner of the plot area where it covers the
// fewest points, guide labels and guide lines: its size estimated from its
// words (the drawing measures them exactly, from the same corner).
void place_legend(ChartLayout &layout) {
    if (layout.series.empty()) return;
    double width = 0;
    for (const PlacedSeries &series : layout.series)
        width = std::max(width, 0.62 * kLegendText * double(series.label.size()));
    width += kLegendInset;
    double height = kLegendRow * double(layout.series.size()) + 8;
    LegendCorner best = LegendCorner::TopLeft;
    double fewest = INFINITY;
    for (LegendCorner corner : {LegendCorner::TopLeft, LegendCorner::BottomRight,
                                LegendCorner::TopRight, LegendCorner::BottomLeft}) {
        bool right = corner == LegendCorner::TopRight || corner == LegendCorner::BottomRight;
        bool bottom = corner == LegendCorner::BottomLeft || corner == LegendCorner::BottomRight;
        double x0 = right ? layout.right - kLegendMargin - width : layout.left + kLegendMargin;
        double y0 = bottom ? layout.bottom - kLegendMargin - height : layout.top + kLegendMargin;
        auto inside = [&](double x, double y) {
            return x >= x0 - 4 && x <= x0 + width + 4 && y >= y0 - 4 && y <= y0 + height + 4;
        };
        double covered = 0;
        for (const PlacedSeries &series : layout.series) {
            for (auto [x, y] : series.points) covered += inside(x, y);
            // The segments of a curve between its points cross it too.
            for (size_t p = 1; p < series.points.size() && series.joined; ++p)
                covered += inside((series.points[p - 1].first + series.points[p].first) / 2,
                                  (series.points[p - 1].second + series.points[p].second) / 2);
        }
        for (const PlacedGuide &guide : layout.guides) {
            covered += 20 * inside(guide.label.x, guide.label.y);
            for (int step = 0; step <= 20; ++step) {
                double t = step / 20.0;
                covered += inside(guide.from.first + t * (guide.to.first - guide.from.first),
                                  guide.from.second + t * (guide.to.second - guide.from.second));
            }
        }
        if (covered < fewest) fewest = covered, best = corner;
    }
    layout.legend = best;
}

}  // namespace

double ChartAxis::position(double value) const { return place(log ? std::log10(value) : value); }

ChartLayout lay_out_chart(const Chart &chart, ChartSize size) {
    ChartLayout layout;
    layout.size = size;
    layout.left = kLeft;
    layout.right = size.width - kRight;
    layout.top = kTop;
    double caption_room = chart.caption.empty() ? 0 : kCaption;
    layout.bottom = size.height - kBottom - caption_room;

    Extent xs, ys;
    for (const ChartSeries &series : chart.series)
        for (auto [x, y] : series.points) xs.take(x), ys.take(y);
    bool empty = xs.empty();
    if (empty) xs = {chart.log_x ? 1.0 : 0.0, chart.log_x ? 10.0 : 1.0}, ys = {1, 10};
    for (const ChartGuide &guide : chart.guides) {
        if (guide.kind == ChartGuide::Kind::AtX) xs.take(guide.value);
        if (guide.kind == ChartGuide::Kind::AtY) ys.take(guide.value);
    }
    if (chart.same_range) {
        xs.take(ys.low), xs.take(ys.high);
        ys = xs;
    }

    layout.x.log = chart.log_x;
    layout.y.log = chart.log_y;
    double x_first_tick = 0, y_first_tick = 0;
    if (chart.log_x)
        log_range(layout.x, xs);
    else
        x_first_tick = linear_range(layout.x, xs, 0.03);
    if (chart.log_y)
        log_range(layout.y, ys);
    else
        y_first_tick = linear_range(layout.y, ys, 0.05);
    layout.x.from = layout.left;
    layout.x.to = layout.right;
    layout.y.from = layout.bottom;
    layout.y.to = layout.top;
    layout.x_ticks = chart.log_x ? log_ticks(layout.x) : linear_axis_ticks(layout.x, x_first_tick);
    layout.y_ticks = chart.log_y ? log_ticks(layout.y) : linear_axis_ticks(layout.y, y_first_tick);

    for (const ChartTick &tick : layout.x_ticks)
        if (!tick.minor) layout.texts.push_back({tick.label, tick.at, layout.bottom + 16, 12, 0.5});
    for (const ChartTick &tick : layout.y_ticks)
        if (!tick.minor) layout.texts.push_back({tick.label, layout.left - 8, tick.at, 12, 1});
    double middle_x = (layout.left + layout.right) / 2, middle_y = (layout.top + layout.bottom) / 2;
    layout.texts.push_back({chart.title, size.width / 2.0, kTop / 2, 16, 0.5, true});
    layout.texts.push_back({chart.x_label, middle_x, size.height - 18.0 - caption_room, 13, 0.5});
    if (!chart.caption.empty())
        layout.texts.push_back({chart.caption, middle_x, size.height - 12.0, 11, 0.5});
    layout.texts.push_back({chart.y_label, 20, middle_y, 13, 0.5, false, true});

    for (const ChartGuide &guide : chart.guides) {
        PlacedGuide placed;
        placed.label.size = 11;
        if (guide.kind == ChartGuide::Kind::Diagonal) {
            double low = std::max(layout.x.low, layout.y.low);
            double high = std::min(layout.x.high, layout.y.high);
            placed.from = {layout.x.place(low), layout.y.place(low)};
            placed.to = {layout.x.place(high), layout.y.place(high)};
            placed.label.x = placed.to.first - 6;
            placed.label.y = placed.to.second + 12;
            placed.label.align = 1;
        } else if (guide.kind == ChartGuide::Kind::AtX) {
            double x = layout.x.position(guide.value);
            placed.from = {x, layout.bottom};
            placed.to = {x, layout.top};
            placed.label.x = x - 4;
            placed.label.y = layout.bottom - 10;
            placed.label.align = 1;
        } else {
            double y = layout.y.position(guide.value);
            placed.from = {layout.left, y};
            placed.to = {layout.right, y};
            placed.label.x = layout.left + 6;
            placed.label.y = y - 9;
        }
        placed.label.words = guide.label;
        layout.guides.push_back(std::move(placed));
    }

    for (size_t i = 0; i < chart.series.size(); ++i) {
        const ChartSeries &series = chart.series[i];
        PlacedSeries placed;
        placed.label = series.label;
        placed.joined = series.joined;
        placed.filled = series.filled;
        placed.marked = true;
        // A long curve shows its mark at a dozen points, each curve's
        // placed apart from the others' so that the shapes tell them apart.
        placed.mark_every =
            series.joined && series.points.size() > 40 ? series.points.size() / 12 : 1;
        placed.mark_offset =
            placed.mark_every > 1 ? (i * placed.mark_every) / 5 % placed.mark_every : 0;
        placed.colour = i;
        placed.style = i;
        for (auto [x, y] : series.points)
            placed.points.emplace_back(layout.x.position(x), layout.y.position(y));
        layout.series.push_back(std::move(placed));
    }
    if (empty) layout.empty_note.push_back({chart.empty_text, middle_x, middle_y, 14, 0.5});
    place_legend(layout);
    return layout;
}

}  // namespace velk::host
