// velk plot draws readable pictures: a smoke test that reads the PNG back.
#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "host/plot_fixture.h"
#include "host/run_velk.h"

namespace velk::testing {
namespace {

// Stays all zero when the picture can't be read, which then fails the caller's size checks.
struct PixelCounts {
    int width = 0, height = 0;
    long drawn = 0;     // pixels that are not white
    long coloured = 0;  // pixels of a curve's colour (neither grey nor white)
};

PixelCounts count_pixels(const std::string &png) {
    // Cairo reports a failed load through the surface's status and not by a null pointer, so the
    // status is tested before any pixel is read. The unique_ptr releases the surface on either
    // return.
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> image(
        cairo_image_surface_create_from_png(png.c_str()), cairo_surface_destroy);
    PixelCounts counts;
    if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS) return counts;
    counts.width = cairo_image_surface_get_width(image.get());
    counts.height = cairo_image_surface_get_height(image.get());
    // Rows may be padded, so the step from one row to the next is the stride and not four times
    // the width.
    int stride = cairo_image_surface_get_stride(image.get());
    const unsigned char *data = cairo_image_surface_get_data(image.get());
    for (int y = 0; y < counts.height; ++y)
        for (int x = 0; x < counts.width; ++x) {
            // Cairo keeps a pixel as a 32-bit word in the machine's byte order; on a little-endian
            // machine blue therefore comes first and the fourth byte goes unused here.
            const unsigned char *pixel = data + y * stride + 4 * x;
            int b = pixel[0], g = pixel[1], r = pixel[2];
            if (r < 250 || g < 250 || b < 250) ++counts.drawn;
            // The spread between the strongest and weakest channel tells colour from grey: (128,
            // 128, 128) has a spread of 0, while (30, 120, 180) has 150 and counts. Such a pixel
            // is in `drawn` too, since its weakest channel is below 250.
            if (std::max({r, g, b}) - std::min({r, g, b}) > 80) ++counts.coloured;
        }
    return counts;
}

TEST(VelkPlot, DrawsEveryKindAsPicturesThatAreNotBlank) {
    ScratchDirectory scratch;
    std::string a = scratch.write("a.jsonl", plot_results(1));
    std::string b = scratch.write("b.jsonl", plot_results(0.5));
    struct Case {
        // The output path has to be the last argument, because the loop takes it from args.back().
        std::vector<std::string> args;
        // The size velk draws without --size; a case that passes --size must give the same numbers
        // here, as the last one does.
        int width = 800, height = 500;
    } cases[] = {
        {{"plot", a, b, "--output", scratch.file("cactus.png")}},
        {{"plot", a, b, "--kind", "cactus-wall", "--output", scratch.file("wall.png")}},
        {{"plot", a, "--kind", "seeds", "--instance", "plots/i4.cnf", "--output",
          scratch.file("seeds.png")}},
        {{"plot", a, b, "--kind", "scatter", "--output", scratch.file("scatter.png")}},
        {{"plot", a, b, "--kind", "scatter-wall", "--timeout", "0.5", "--size", "1200x750",
          "--output", scratch.file("scatter-wall.png")},
         1200,
         750},
    };
    for (const Case &c : cases) {
        VelkRun run = run_velk(c.args);
        ASSERT_EQ(run.exit_status, 0) << run.err;
        // Exit status 0 alone would let notes and warnings through; these inputs must cause none.
        EXPECT_EQ(run.err, "");
        const std::string &png = c.args.back();
        EXPECT_GT(std::filesystem::file_size(png), 8000u) << png;
        // The floor for drawn pixels below is a fiftieth of the area: 8000 of the 400000 pixels at
        // 800 by 500, and 18000 at 1200 by 750.
        PixelCounts counts = count_pixels(png);
        EXPECT_EQ(counts.width, c.width) << png;
        EXPECT_EQ(counts.height, c.height) << png;
        // Axes, labels and grid cover a few percent; curves and marks add
        // pixels of their colours.
        EXPECT_GT(counts.drawn, c.width * c.height / 50) << png;
        EXPECT_GT(counts.coloured, 100) << png;
    }

    // The same drawing as vector pictures, of the size asked.
    VelkRun svg = run_velk({"plot", a, b, "--label", "baseline", "--label", "candidate", "--size",
                            "640x400", "--output", scratch.file("c.svg")});
    ASSERT_EQ(svg.exit_status, 0) << svg.err;
    std::string text = read_text_file(scratch.file("c.svg"));
    EXPECT_NE(text.find("<svg"), std::string::npos);
    // The quote right after the number means the width must be written without a unit.
    EXPECT_NE(text.find("width=\"640\""), std::string::npos);
    EXPECT_GT(text.size(), 10000u);
    VelkRun pdf = run_velk({"plot", a, b, "--kind", "scatter", "--output", scratch.file("s.pdf")});
    ASSERT_EQ(pdf.exit_status, 0) << pdf.err;
    std::string document = read_text_file(scratch.file("s.pdf"));
    EXPECT_EQ(document.substr(0, 5), "%PDF-");
    // Matched as literal text, spaces included. With no --size given, the 800 by 500 default
    // becomes the page size in PDF units.
    EXPECT_NE(document.find("/MediaBox [ 0 0 800 500 ]"), std::string::npos);
    // The end marker shows that the document was finished and not cut off.
    EXPECT_NE(document.find("%%EOF"), std::string::npos);
}

TEST(VelkPlot, SaysWhatItLeavesOut) {
    ScratchDirectory scratch;
    std::string a = scratch.write("a.jsonl", plot_results(1));
    std::string b = scratch.write("b.jsonl", plot_results(1));
    // An unmetered module's campaign: solved pairs of fuel 0.
    std::string unmetered = scratch.write("unmetered.jsonl", plot_results(0));
    // Leaving a curve out is no failure: the command must still succeed and name the curve on
    // standard error, here by its file's path as no label was given.
    VelkRun run = run_velk({"plot", a, unmetered, "--output", scratch.file("c.png")});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_NE(run.err.find("velk plot: note: the curve '" + unmetered + "' is not drawn"),
              std::string::npos)
        << run.err;

    VelkRun labels =
        run_velk({"plot", a, b, unmetered, "--label", "first", "--output", scratch.file("l.png")});
    ASSERT_EQ(labels.exit_status, 0) << labels.err;
    // Too few labels only bring a warning and exit status 0, whereas the next test has two labels
    // for one file refused.
    EXPECT_NE(labels.err.find("warning: 1 --label name for 3 result files"), std::string::npos)
        << labels.err;
}

TEST(VelkPlot, RefusesWhatItCannotDraw) {
    ScratchDirectory scratch;
    std::string a = scratch.write("a.jsonl", plot_results(1));
    struct Case {
        std::vector<std::string> args;
        // A fragment to be found in standard error. The two size messages differ: 100x100 is well
        // formed but too small, while 99999999999, too large for a 32-bit integer, is expected to
        // be refused as malformed and not as out of range.
        const char *message;
    } cases[] = {
        {{"plot", a, "--output", scratch.file("x.jpg")}, "must end in .svg, .png or .pdf"},
        {{"plot", a, "--kind", "seeds", "--output", scratch.file("x.png")}, "needs --instance"},
        {{"plot", a, "--kind", "seeds", "--instance", "nowhere.cnf", "--output",
          scratch.file("x.png")},
         "no result line is about the instance 'nowhere.cnf'"},
        {{"plot", a, "--kind", "pie", "--output", scratch.file("x.png")},
         "--kind must be cactus, cactus-wall, cactus-cpu, cactus-flips, scatter"},
        {{"plot", a, "--kind", "scatter", "--output", scratch.file("x.png")},
         "needs exactly two curves"},
        {{"plot", a, "--size", "100x100", "--output", scratch.file("x.png")},
         "--size 100x100 is out of range: each side a whole number, the width 320 to 8000 and "
         "the height 240 to 8000"},
        {{"plot", a, "--size", "800x", "--output", scratch.file("x.png")},
         "--size '800x' is not WIDTHxHEIGHT"},
        {{"plot", a, "--size", "99999999999x500", "--output", scratch.file("x.png")},
         "is not WIDTHxHEIGHT"},
        {{"plot", a, "--timeout", "5", "--output", scratch.file("x.png")},
         "--timeout applies to --kind scatter-wall and scatter-cpu only"},
        {{"plot", a, "--label", "x", "--label", "y", "--output", scratch.file("x.png")},
         "more --label names (2) than result files (1)"},
    };
    for (const Case &c : cases) {
        VelkRun run = run_velk(c.args);
        // EXPECT and not ASSERT, so one failing case doesn't hide the rest; the message tells
        // which case it was.
        EXPECT_EQ(run.exit_status, 1) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // The cases that name x.png share it, so this one check after the loop covers them together.
    EXPECT_FALSE(std::filesystem::exists(scratch.file("x.png")));
}

}  // namespace
}  // namespace velk::testing
