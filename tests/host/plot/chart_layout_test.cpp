// Where a chart's layout puts its axes, ticks, guides and points, before
// any drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "host/campaigns/plot_data.h"
#include "host/plot/chart_layout.h"
#include "host/plot_fixture.h"

namespace velk::host {
namespace {

LabelledResults results(const std::string &label, double fuel_scale) {
    return {label, parse_result_lines(testing::plot_results(fuel_scale), label).lines};
}

TEST(ChartLayout, ScatterSharesOneRangeWithTheDiagonalCornerToCorner) {
    Chart chart = scatter_chart({results("a", 1), results("b", 0.5)}, PlotMeasure::Fuel, {},
                                kDefaultSolvedRule);
    ChartLayout layout = lay_out_chart(chart, {1000, 600});
    EXPECT_EQ(layout.right, 1000 - 24);
    // Room below for the tick labels, the axis label and the caption.
    EXPECT_EQ(layout.bottom, 600 - 62 - 16);
    EXPECT_EQ(layout.x.low, layout.y.low);
    EXPECT_EQ(layout.x.high, layout.y.high);
    const PlacedGuide &diagonal = layout.guides[0];
    EXPECT_DOUBLE_EQ(diagonal.from.first, layout.left);
    EXPECT_DOUBLE_EQ(diagonal.from.second, layout.bottom);
    EXPECT_DOUBLE_EQ(diagonal.to.first, layout.right);
    EXPECT_DOUBLE_EQ(diagonal.to.second, layout.top);
    // Every point inside the plot area; B's figures are half A's, so each
    // lies below the diagonal (page y grows downwards).
    for (const PlacedSeries &series : layout.series)
        for (auto [x, y] : series.points) {
            EXPECT_GT(x, layout.left);
            EXPECT_LT(x, layout.right);
            EXPECT_GT(y, layout.top);
            EXPECT_LT(y, layout.bottom);
        }
    const PlacedSeries &both = layout.series[0];
    double slope =
        (diagonal.to.second - diagonal.from.second) / (diagonal.to.first - diagonal.from.first);
    for (auto [x, y] : both.points)
        EXPECT_GT(y, diagonal.from.second + slope * (x - diagonal.from.first));
    // The unsolved pair sits where both edge guides cross.
    const PlacedSeries &neither = layout.series.back();
    EXPECT_DOUBLE_EQ(neither.points[0].first, layout.guides[1].from.first);
    EXPECT_DOUBLE_EQ(neither.points[0].second, layout.guides[2].from.second);
}

TEST(ChartLayout, LogAxesSpanTheDataAndLabelItsPowersOfTen) {
    Chart chart;
    chart.log_y = true;
    chart.series.push_back({"c", {{1, 1500}, {2, 45000}}});
    ChartLayout layout = lay_out_chart(chart, {});
    std::vector<std::string> labels;
    for (const ChartTick &tick : layout.y_ticks)
        if (!tick.minor) labels.push_back(tick.label);
    // One decade within the range: 2 and 5 times each power carry labels too.
    EXPECT_EQ(labels, (std::vector<std::string>{"2×10³", "5×10³", "10⁴", "2×10⁴", "5×10⁴"}));
    // The range is the data's with a little room, no empty decade: both
    // ends of the data within a tenth of the height of the frame, up the
    // page as the values grow.
    double height = layout.bottom - layout.top;
    EXPECT_GT(layout.y.position(1500), layout.bottom - 0.1 * height);
    EXPECT_LT(layout.y.position(1500), layout.bottom);
    EXPECT_LT(layout.y.position(45000), layout.top + 0.1 * height);
    EXPECT_GT(layout.y.position(45000), layout.top);
    EXPECT_GT(std::count_if(layout.y_ticks.begin(), layout.y_ticks.end(),
                            [](const ChartTick &tick) { return tick.minor; }),
              0);
    // No decade within the range: likewise.
    Chart narrow;
    narrow.series.push_back({"c", {{1, 150}, {2, 600}}});
    std::vector<std::string> narrow_labels;
    for (const ChartTick &tick : lay_out_chart(narrow, {}).y_ticks)
        if (!tick.minor) narrow_labels.push_back(tick.label);
    EXPECT_EQ(narrow_labels, (std::vector<std::string>{"2×10²", "5×10²"}));
    // The linear x axis starts at 0, every tick within the plot area.
    EXPECT_EQ(layout.x_ticks.front().label, "0");
    for (const ChartTick &tick : layout.x_ticks) {
        EXPECT_GE(tick.at, layout.left);
        EXPECT_LE(tick.at, layout.right);
    }
    // An empty chart says why in its middle.
    ChartLayout empty = lay_out_chart(Chart{}, {});
    ASSERT_EQ(empty.empty_note.size(), 1u);
    EXPECT_EQ(empty.empty_note[0].words, "no solved pairs");
}

// The legend takes the corner its card hides the least of: a rising curve
// leaves the top left free, a falling one the top right.
TEST(ChartLayout, TheLegendSitsWhereItHidesNoPoint) {
    std::vector<std::pair<double, double>> rising, falling;
    for (int k = 0; k <= 40; ++k) {
        rising.emplace_back(k, std::pow(1.3, k));
        falling.emplace_back(k, std::pow(1.3, 40 - k));
    }
    for (auto [points, corner] :
         {std::pair{rising, LegendCorner::TopLeft}, std::pair{falling, LegendCorner::TopRight}}) {
        Chart chart;
        chart.series.push_back({"a curve", points});
        EXPECT_EQ(lay_out_chart(chart, {}).legend, corner);
    }
}

}  // namespace
}  // namespace velk::host
