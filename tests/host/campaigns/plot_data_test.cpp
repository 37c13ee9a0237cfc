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
    // A CPU scatter's edge is the CPU limit the lines record, not their
    // timeout; a flips scatter has no limit of its own to put an edge at.
    for (LabelledResults *side : {&a, &b})
        for (ResultLine &line : side->lines) {
            double wall = line.value["wall_seconds"];
            line.value["cpu_seconds"] = wall;
            line.value["flips"] = std::llround(wall * 1000);
            line.value["timeout"] = 20;
            line.value["cpu_limit"] = 0.25;
        }
    chart = scatter_chart({a, b}, PlotMeasure::CpuTime, {}, kDefaultSolvedRule);
    EXPECT_EQ(series_named(chart, "solved by neither")->points[0], std::make_pair(0.25, 0.25));
    EXPECT_EQ(chart.guides[1].label, "CPU limit");
    chart = scatter_chart({a, b}, PlotMeasure::Flips, {}, kDefaultSolvedRule);
    EXPECT_EQ(series_named(chart, "solved by neither")->points[0], std::make_pair(18.0, 18.0));
    EXPECT_EQ(chart.guides[1].label, "not solved");

    EXPECT_THROW(scatter_chart({a}, PlotMeasure::Fuel, {}, kDefaultSolvedRule),
                 std::invalid_argument);
}

// One file of two external solvers and a module: the curves are named by
// the programs, never by the command lines, unless a label names them.
std::string runner_lines() {
    std::string text;
    const char *runners[] = {
        R"("solver_command":"/opt/bin/probSAT -q {file} {seed}","solver_program":"/opt/bin/probSAT")",
        R"("solver_command":"sh -c 'ys \"$1\"' sh {file}","solver_program":"/opt/bin/yalsat")",
        R"("module":"/build/sat_maximize.so","module_sha256":"7366de2c76fb057cd908f31cfc196279e59b9e885081df25a0868fe34340f6b4")",
    };
    for (const char *runner : runners)
        for (int pair = 0; pair < 4; ++pair)
            text += R"({"set":"s","instance":"i)" + std::to_string(pair) + R"(.cnf","seed":")" +
                    std::string(64, '0') + R"(","status":")" +
                    (pair < 3 ? "satisfied" : "timeout") + R"(","wall_seconds":0.5,"flips":)" +
                    (std::string(runner).find("module") != std::string::npos
                         ? std::string("null")
                         : std::to_string(100 * (pair + 1))) +
                    "," + runner + "}\n";
    return text;
}

TEST(PlotData, RunLengthsStepByEachPairAndCurvesAreNamedByTheirRunners) {
    LabelledResults file{"all.jsonl", parse_result_lines(runner_lines(), "all.jsonl").lines};
    Chart rld = run_length_chart({file}, PlotMeasure::Flips, kDefaultSolvedRule);
    ASSERT_EQ(rld.series.size(), 2u);
    EXPECT_EQ(rld.series[0].label, "probSAT");
    EXPECT_EQ(rld.series[1].label, "yalsat");
    // A step of 1/4 (4 pairs, one unsolved) at each solved pair's flips.
    EXPECT_EQ(rld.series[0].points,
              (std::vector<std::pair<double, double>>{
                  {100, 0}, {100, 0.25}, {200, 0.25}, {200, 0.5}, {300, 0.5}, {300, 0.75}}));
    EXPECT_TRUE(rld.log_x);
    EXPECT_FALSE(rld.log_y);
    ASSERT_EQ(rld.notes.size(), 1u);
    EXPECT_NE(rld.notes[0].find("'sat_maximize.so' is not drawn"), std::string::npos)
        << rld.notes[0];

    // A label by runner, by its name or by its command's first word.
    file.runner_labels = {{"yalsat", "YalSAT 1.0.1"}, {"sat_maximize.so", "module"}};
    Chart cactus = cactus_chart({file}, PlotMeasure::WallTime, kDefaultSolvedRule);
    std::vector<std::string> labels;
    for (const ChartSeries &series : cactus.series) labels.push_back(series.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"probSAT", "YalSAT 1.0.1", "module"}));
}

}  // namespace
}  // namespace velk::host
