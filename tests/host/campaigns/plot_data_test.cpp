// The pictures of campaigns as data: which curves and points a plot holds,
// and what it notes of those it cannot draw.
#include <gtest/gtest.h>

#include "host/campaigns/plot_data.h"
#include "host/plot_fixture.h"

namespace velk::host {
namespace {

LabelledResults results(const std::string &label, double fuel_scale) {
    return {label, parse_result_lines(testing::plot_results(fuel_scale), label).lines};
}

const ChartSeries *series_named(const Chart &chart, const std::string &start) {
    for (const ChartSeries &series : chart.series)
        if (series.label.rfind(start, 0) == 0) return &series;
    return nullptr;
}

TEST(PlotData, CurvesWithNothingForTheLogAxisAreNotedAndLeftOut) {
    // An unmetered module's lines: every fuel figure 0.
    Chart cactus = cactus_chart({results("metered", 1), results("unmetered", 0)}, PlotMeasure::Fuel,
                                kDefaultSolvedRule);
    ASSERT_EQ(cactus.series.size(), 1u);
    EXPECT_EQ(cactus.series[0].label, "metered");
    EXPECT_EQ(cactus.series[0].points.size(), 10u);  // 12 pairs, 2 unsolved
    ASSERT_EQ(cactus.notes.size(), 1u);
    EXPECT_NE(cactus.notes[0].find("'unmetered' is not drawn"), std::string::npos)
        << cactus.notes[0];
    EXPECT_NE(cactus.notes[0].find("fuel"), std::string::npos);

    // Lines of an older velk have no CPU time.
    Chart cpu = cactus_chart({results("old", 1)}, PlotMeasure::CpuTime, kDefaultSolvedRule);
    EXPECT_TRUE(cpu.series.empty());
    ASSERT_EQ(cpu.notes.size(), 1u);
    EXPECT_NE(cpu.notes[0].find("CPU time"), std::string::npos) << cpu.notes[0];

    // Of its 12 pairs, the 10 solved are noted; the 2 neither side solved
    // are drawn at the edge.
    Chart scatter = scatter_chart({results("a", 1), results("unmetered", 0)}, PlotMeasure::Fuel, {},
                                  kDefaultSolvedRule);
    ASSERT_EQ(scatter.series.size(), 1u);
    EXPECT_EQ(scatter.series[0].label, "solved by neither (2)");
    ASSERT_EQ(scatter.notes.size(), 1u);
    EXPECT_NE(scatter.notes[0].find("10 pairs"), std::string::npos) << scatter.notes[0];
}

TEST(PlotData, ScatterPutsUnsolvedPairsAtTheBudgetOrBeyondTheLargestFigure) {
    // B solves pair (i4, seed 1) that A does not.
    LabelledResults a = results("a", 1), b = results("b", 0.5);
    for (ResultLine &line : b.lines)
        if (line.value["instance"] == "plots/i4.cnf" && line.value["seed_number"] == 1)
            line.value["status"] = "satisfied";
    Chart chart = scatter_chart({a, b}, PlotMeasure::Fuel, {}, kDefaultSolvedRule);
    EXPECT_TRUE(chart.log_x && chart.log_y && chart.same_range);
    const ChartSeries *both = series_named(chart, "solved by both");
    const ChartSeries *b_only = series_named(chart, "solved by b only");
    const ChartSeries *neither = series_named(chart, "solved by neither");
    ASSERT_TRUE(both && b_only && neither);
    EXPECT_EQ(both->label, "solved by both (10)");
    for (auto [x, y] : both->points) EXPECT_DOUBLE_EQ(y, x / 2);
    // Without a shared budget the edge is twice the largest figure drawn:
    // A's largest, i3 with seed 2, 1000 x 9 x 3.
    double largest = 27000;
    ASSERT_EQ(b_only->points.size(), 1u);
    EXPECT_DOUBLE_EQ(b_only->points[0].first, 2 * largest);
    EXPECT_DOUBLE_EQ(b_only->points[0].second, 16000);
    ASSERT_EQ(neither->points.size(), 1u);
    EXPECT_EQ(neither->points[0], std::make_pair(2 * largest, 2 * largest));
    ASSERT_EQ(chart.guides.size(), 3u);
    EXPECT_EQ(chart.guides[0].kind, ChartGuide::Kind::Diagonal);
    EXPECT_EQ(chart.guides[1].label, "not solved");

    // A budget the lines share, within reach of the figures, is the edge.
    for (LabelledResults *side : {&a, &b})
        for (ResultLine &line : side->lines) line.value["fuel_budget"] = 100000;
    chart = scatter_chart({a, b}, PlotMeasure::Fuel, {}, kDefaultSolvedRule);
    EXPECT_EQ(series_named(chart, "solved by neither")->points[0], std::make_pair(1e5, 1e5));
    EXPECT_EQ(chart.guides[1].label, "budget");
    EXPECT_DOUBLE_EQ(chart.guides[1].value, 1e5);
    // And a time scatter's edge is the timeout the user gives.
    chart = scatter_chart({a, b}, PlotMeasure::WallTime, {0.5}, kDefaultSolvedRule);
    EXPECT_EQ(series_named(chart, "solved by neither")->points[0], std::make_pair(0.5, 0.5));
    EXPECT_EQ(chart.guides[1].label, "timeout");

    EXPECT_THROW(scatter_chart({a}, PlotMeasure::Fuel, {}, kDefaultSolvedRule),
                 std::invalid_argument);
}

}  // namespace
}  // namespace velk::host
