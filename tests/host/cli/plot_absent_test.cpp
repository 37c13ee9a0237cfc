// A velk built without cairo (the Arm cross build) says so instead of
// drawing.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/plot_fixture.h"
#include "host/run_velk.h"

namespace velk::testing {
namespace {

TEST(VelkPlot, ABuildWithoutCairoSaysItCannotDraw) {
    ScratchDirectory scratch;
    std::string a = scratch.write("a.jsonl", plot_results(1));
    VelkRun run = run_velk({"plot", a, "--output", scratch.file("cactus.png")});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(run.err.find("this velk was built without plotting"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(scratch.file("cactus.png")));
}

}  // namespace
}  // namespace velk::testing
