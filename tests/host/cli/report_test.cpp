// velk report writes one page that needs nothing outside it and shows
// every text from a file as text.
#include <gtest/gtest.h>

#include "host/report_fixture.h"
#include "host/run_velk.h"

namespace velk::testing {
namespace {

size_t count_of(const std::string &text, const std::string &part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(VelkReport, WritesOnePageThatLoadsNothingAndEscapesEveryText) {
    ScratchDirectory scratch;
    std::string a = scratch.write("module.jsonl", module_results());
    std::string b = scratch.write("external.jsonl", external_results());
    std::string page = scratch.file("report.html");
    VelkRun run = run_velk({"report", a, b, "--label", "velk <b>module</b>", "--title",
                            "</title><script>alert(2)</script>", "--output", page});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    // The external solver's lines have no fuel: the fuel cactus notes it.
    EXPECT_NE(
        run.err.find("note: Solved pairs against fuel used: the curve '" + b + "' is not drawn"),
        std::string::npos)
        << run.err;
    std::string html = read_text_file(page);
    ASSERT_EQ(html.substr(0, 15), "<!DOCTYPE html>");

    // A row per pair, a group of cells per configuration.
    EXPECT_EQ(count_of(html, "<tr data-solved="), 14u);
    EXPECT_EQ(count_of(html, "<tr data-solved=\"10\">"), 3u);  // instance 2
    EXPECT_NE(html.find("solved <b>11</b> of 14"), std::string::npos);
    EXPECT_NE(html.find("solved <b>8</b> of 14"), std::string::npos);
    // No fuel column, nor median, for the solver, which has none.
    EXPECT_EQ(count_of(html, ">fuel</th>"), 1u);
    // The solver's wrong answer stands out, in its cell and in the heading.
    EXPECT_EQ(count_of(html, "<td class=\"first g1 status-wrong\" data-v=\"wrong\">wrong</td>"),
              1u);
    EXPECT_NE(html.find("<span class=\"status-wrong\">wrong 1</span>"), std::string::npos);
    // What each configuration ran.
    EXPECT_NE(html.find("<dd>solver /usr/local/bin/othersat</dd>"), std::string::npos);

    // Nothing from a file opens an element; the markup shows as text.
    EXPECT_EQ(html.find("<img src=x"), std::string::npos);
    EXPECT_EQ(html.find("<script>alert"), std::string::npos);
    EXPECT_EQ(html.find("<b>module</b>"), std::string::npos);
    EXPECT_NE(html.find("plots/&lt;img src=x onerror=alert(1)&gt;&amp;&quot;&#39;.cnf"),
              std::string::npos);
    EXPECT_NE(html.find("velk &lt;b&gt;module&lt;/b&gt;"), std::string::npos);
    // One script and one style, inline; pictures only from inside the page;
    // a policy that lets it load nothing else.
    EXPECT_EQ(count_of(html, "<script"), 1u);
    EXPECT_EQ(count_of(html, "<script>"), 1u);
    EXPECT_EQ(count_of(html, "<link"), 0u);
    EXPECT_EQ(count_of(html, "src=\""), count_of(html, "src=\"data:"));
    EXPECT_EQ(count_of(html, "href"), 0u);
    EXPECT_EQ(count_of(html, "url("), 0u);
    EXPECT_NE(html.find("default-src 'none'"), std::string::npos);
    // Cactus and scatter plots of fuel, wall and CPU time: each has a
    // side to draw (the fuel cactus the module's curve alone).
    EXPECT_EQ(count_of(html, "src=\"data:image/svg+xml;base64,"), 6u);
    EXPECT_NE(html.find("Solved pairs against CPU time"), std::string::npos);
}

TEST(VelkReport, FoldsTheSeedsOfAnInstanceIntoOneRow) {
    ScratchDirectory scratch;
    std::string a = scratch.write("module.jsonl", module_results());
    std::string b = scratch.write("external.jsonl", external_results());
    std::string page = scratch.file("report.html");
    VelkRun run = run_velk({"report", a, b, "--by", "instance", "--output", page});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    std::string html = read_text_file(page);
    // Instances 1 to 4 and the markup one.
    EXPECT_EQ(count_of(html, "<tr data-solved="), 5u);
    // Instance 2: all 3 seeds solved by the module, none by the solver.
    EXPECT_EQ(count_of(html, "<tr data-solved=\"10\">"), 1u);
    EXPECT_NE(html.find("data-v=\"0.333333333333333\">1 of 3</td>"), std::string::npos);
    EXPECT_NE(html.find("data-v=\"0\">0 of 3</td>"), std::string::npos);
    // The median fuel of instance 1's solved seeds: 1000 x (1, 2, 3).
    EXPECT_NE(html.find("data-v=\"2000\">2000</td>"), std::string::npos);
    // The headings still count pairs.
    EXPECT_NE(html.find("solved <b>11</b> of 14"), std::string::npos);
    EXPECT_NE(html.find("data-unit=\"instances\""), std::string::npos);
}

TEST(VelkReport, RefusesWhatItCannotRead) {
    ScratchDirectory scratch;
    std::string a = scratch.write("module.jsonl", module_results());
    std::string bad = scratch.write("bad.jsonl", "{\"status\": \"satisfied\"}\n");
    struct Case {
        std::vector<std::string> args;
        const char *message;
    } cases[] = {
        {{"report", bad, "--output", scratch.file("r.html")}, "bad.jsonl line 1"},
        {{"report", a, "--label", "x", "--label", "y", "--output", scratch.file("r.html")},
         "more --label names (2) than result files (1)"},
        {{"report", scratch.file("missing.jsonl"), "--output", scratch.file("r.html")},
         "missing.jsonl"},
        {{"report", a, "--by", "seed", "--output", scratch.file("r.html")},
         "--by must be pair or instance, not 'seed'"},
    };
    for (const Case &c : cases) {
        VelkRun run = run_velk(c.args);
        EXPECT_EQ(run.exit_status, 1) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(scratch.file("r.html")));
}

}  // namespace
}  // namespace velk::testing
