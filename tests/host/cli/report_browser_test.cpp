// velk report's page as a person sees it: headless Chromium loads it, and a
// small script added to a copy of the page checks, through the page itself,
// that it ran without script errors or blocked requests, that its tables
// hold a row per pair, and that a click on a heading sorts by that column.
// The script writes what it found into the page, and Chromium's dump of
// the page hands it back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "host/report_fixture.h"
#include "host/run_velk.h"

namespace velk::testing {
namespace {

// Before the page's own script: every script error and every request the
// page's policy blocked is kept.
constexpr char kWatch[] = R"(<script>
window.velkErrors = [];
window.addEventListener("error", function (event) { velkErrors.push("error: " + event.message); });
document.addEventListener("securitypolicyviolation", function (event) {
  velkErrors.push("blocked: " + event.blockedURI);
});
</script>)";

// After it, once the page has loaded: what the checks need, as JSON in a
// <pre id="velk-check">.
constexpr char kCheck[] = R"(<script>
window.addEventListener("load", function () {
  var out = { errors: velkErrors, rows: [], ascending: [], descending: [], shown: -1 };
  try {
    document.querySelectorAll("table.results").forEach(function (table) {
      out.rows.push(table.tBodies[0].rows.length);
    });
    var section = document.querySelector("section.set");
    var body = section.querySelector("table.results").tBodies[0];
    // The first configuration's fuel: column 3 (instance, seed, status, fuel).
    var heading = section.querySelector('th[data-col="3"]');
    function column(into) {
      for (var i = 0; i < body.rows.length; i++) into.push(body.rows[i].cells[3].textContent);
    }
    heading.click();
    column(out.ascending);
    heading.click();
    column(out.descending);
    out.cells = [];
    for (var i = 0; i < body.rows.length; i++) out.cells.push(body.rows[i].cells[0].textContent);
    var filter = section.querySelector("input.filter");
    filter.value = "i3";
    filter.dispatchEvent(new Event("input"));
    out.shown = 0;
    for (var i = 0; i < body.rows.length; i++) if (!body.rows[i].hidden) out.shown++;
    out.count = section.querySelector(".count").textContent;
    out.injected = document.querySelectorAll("img[src=x]").length;
    out.pictures = 0;
    document.querySelectorAll("figure img").forEach(function (img) {
      if (img.complete && img.naturalWidth > 0) out.pictures++;
    });
  } catch (error) {
    out.errors.push("check: " + error.message);
  }
  var pre = document.createElement("pre");
  pre.id = "velk-check";
  pre.textContent = JSON.stringify(out);
  document.body.appendChild(pre);
});
</script>)";

// Chromium: $VELK_CHROMIUM, else the one the build found.
std::string chromium() {
    const char *chosen = std::getenv("VELK_CHROMIUM");
    return chosen && *chosen ? chosen : VELK_CHROMIUM;
}

// Runs `args`, standard output to `out`, standard error to `err`; kills it
// after `limit`. Returns its exit status, -1 when it was killed.
int run_program(std::vector<std::string> args, const std::string &out, const std::string &err,
                std::chrono::seconds limit) {
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        FILE *o = std::freopen(out.c_str(), "w", stdout);
        FILE *e = std::freopen(err.c_str(), "w", stderr);
        if (!o || !e) _exit(126);
        std::vector<char *> argv;
        for (std::string &arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The page's DOM once loaded, as headless Chromium prints it.
std::string loaded_page(const ScratchDirectory &scratch, const std::string &page,
                        const std::string &window = "1280,900") {
    std::vector<std::string> args = {chromium(),
                                     "--headless",
                                     "--window-size=" + window,
                                     "--disable-gpu",
                                     "--disable-quic",
                                     "--no-first-run",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     "--user-data-dir=" + scratch.file("profile"),
                                     "--dump-dom",
                                     "file://" + page};
    // Chromium's sandbox refuses to run as root.
    if (geteuid() == 0) args.insert(args.begin() + 1, "--no-sandbox");
    std::string out = scratch.file("dom.html"), err = scratch.file("chromium.log");
    int status = run_program(args, out, err, std::chrono::seconds(120));
    EXPECT_EQ(status, 0) << read_text_file(err);
    return read_text_file(out);
}

// The text of the <pre id="velk-check">, its character references undone.
nlohmann::json check_result(const std::string &dom) {
    std::string start = "<pre id=\"velk-check\">";
    size_t from = dom.find(start), to = dom.find("</pre>", from);
    if (from == std::string::npos || to == std::string::npos) return nullptr;
    std::string text = dom.substr(from + start.size(), to - from - start.size());
    for (auto [reference, character] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}})
        for (size_t at = text.find(reference); at != std::string::npos;
             at = text.find(reference, at + 1))
            text.replace(at, std::string(reference).size(), character);
    return nlohmann::json::parse(text, nullptr, false);
}

std::vector<double> numbers(const nlohmann::json &texts) {
    std::vector<double> values;
    for (const auto &text : texts)
        if (!text.get<std::string>().empty()) values.push_back(std::stod(text.get<std::string>()));
    return values;
}

TEST(VelkReportInBrowser, RendersWithoutErrorsWithARowPerPairAndSortsByAColumn) {
    ScratchDirectory scratch;
    std::string a = scratch.write("module.jsonl", module_results());
    std::string b = scratch.write("external.jsonl", external_results());
    std::string page = scratch.file("report.html");
    VelkRun run = run_velk({"report", a, b, "--output", page});
    ASSERT_EQ(run.exit_status, 0) << run.err;

    std::string html = read_text_file(page);
    size_t head = html.find("<head>") + 6, end = html.rfind("</body>");
    ASSERT_NE(end, std::string::npos);
    html.insert(end, kCheck);
    html.insert(head, kWatch);
    std::string checked = scratch.write("checked.html", html);
    nlohmann::json result = check_result(loaded_page(scratch, checked));
    ASSERT_TRUE(result.is_object()) << "the page's check did not run";

    EXPECT_EQ(result["errors"], nlohmann::json::array());
    // One set, 14 pairs.
    EXPECT_EQ(result["rows"], nlohmann::json::array({14}));
    // Sorted by the module's fuel, up and then down; the two unsolved pairs
    // of instance 4 have fuel too, every row a figure.
    std::vector<double> up = numbers(result["ascending"]), down = numbers(result["descending"]);
    ASSERT_EQ(up.size(), 14u);
    EXPECT_TRUE(std::is_sorted(up.begin(), up.end()));
    EXPECT_TRUE(std::is_sorted(down.rbegin(), down.rend()));
    EXPECT_EQ(up.front(), 1000);
    EXPECT_EQ(down.front(), 48000);
    // The markup of a file name is text in its cell, and no element.
    EXPECT_NE(std::find(result["cells"].begin(), result["cells"].end(), kMarkupInstance),
              result["cells"].end());
    EXPECT_EQ(result["injected"], 0);
    // The filter shows instance 3's three seeds.
    EXPECT_EQ(result["shown"], 3);
    EXPECT_EQ(result["count"], "3 of 14 pairs");
    EXPECT_GE(result["pictures"].get<int>(), 2);
}

// Five configurations side by side, as a paper compares them: at 1,400
// pixels every configuration's group is in view without scrolling, each
// group folded to its status and wall time until its button opens it, the
// columns no line of a configuration fills left out, and the table of all
// solvers on top.
constexpr char kFitCheck[] = R"(<script>
window.addEventListener("load", function () {
  var out = { errors: velkErrors, width: window.innerWidth, groups: [], fuel: 0, flips: 0 };
  try {
    var scroll = document.querySelector("div.scroll");
    out.scrolls = scroll.scrollWidth > scroll.clientWidth;
    document.querySelectorAll("th.configuration").forEach(function (th) {
      var box = th.getBoundingClientRect();
      out.groups.push({ name: th.textContent, left: box.left, right: box.right,
                        shown: box.width > 0 && box.height > 0 });
    });
    document.querySelectorAll("table.results thead th[data-col]").forEach(function (th) {
      if (th.textContent === "fuel") out.fuel++;
      if (th.textContent === "flips") out.flips++;
    });
    var hidden = document.querySelector("table.results td.x.g1");
    out.folded = hidden ? hidden.offsetWidth : -1;
    document.querySelector('button.toggle[data-group="1"]').click();
    out.opened = hidden ? hidden.offsetWidth : -1;
    out.span = document.querySelector('th.configuration[data-group="1"]').colSpan;
    out.solvers = document.querySelectorAll("table.solvers tbody tr").length;
    out.best = document.querySelectorAll("table.solvers td.best").length;
    out.set = document.querySelector("section.set h2").textContent;
  } catch (error) {
    out.errors.push("check: " + error.message);
  }
  var pre = document.createElement("pre");
  pre.id = "velk-check";
  pre.textContent = JSON.stringify(out);
  document.body.appendChild(pre);
});
</script>)";

std::string five_configurations() {
    std::string text;
    const char *solvers[] = {"yalsat", "probSAT", "walksat", "cadical"};
    for (int runner = 0; runner < 5; ++runner)
        for (int instance = 0; instance < 6; ++instance)
            for (int seed = 0; seed < 2; ++seed) {
                nlohmann::json line;
                line["set"] = "../inst/uf50";
                line["instance"] = "../inst/uf50/uf50-0" + std::to_string(instance) + ".cnf";
                line["seed_number"] = seed;
                line["seed"] = std::string(1, char('0' + seed)) + std::string(63, '0');
                line["status"] = instance < 5 ? "satisfied" : "timeout";
                line["wall_seconds"] = 0.01 * (runner + 1) * (instance + 1) + 0.001 * seed;
                line["cpu_seconds"] = line["wall_seconds"];
                line["peak_rss_bytes"] = 5000000 + 1000 * instance;
                line["timeout"] = 10;
                if (runner == 0) {
                    line["fuel_used"] = 123456789012 + instance;
                    line["module"] = "/build/bin/sat_maximize.so";
                    line["module_sha256"] = std::string(64, 'a');
                    line["flips"] = 1000000 * (instance + 1);
                } else {
                    std::string name = solvers[runner - 1];
                    line["solver_command"] = name + " --seed={seed} {file}";
                    line["solver_program"] = "/usr/bin/" + name;
                    line["solver_sha256"] = std::string(64, char('a' + runner));
                    // The complete solver reports no flips.
                    if (name != "cadical") line["flips"] = 900000 * runner * (instance + 1);
                }
                text += line.dump() + "\n";
            }
    return text;
}

TEST(VelkReportInBrowser, FiveConfigurationsFitAtFourteenHundredPixels) {
    ScratchDirectory scratch;
    std::string results = scratch.write("five.jsonl", five_configurations());
    std::string page = scratch.file("report.html");
    VelkRun run = run_velk({"report", results, "--output", page});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    std::string html = read_text_file(page);
    size_t head = html.find("<head>") + 6, end = html.rfind("</body>");
    html.insert(end, kFitCheck);
    html.insert(head, kWatch);
    std::string checked = scratch.write("checked.html", html);
    nlohmann::json result = check_result(loaded_page(scratch, checked, "1400,900"));
    ASSERT_TRUE(result.is_object()) << "the page's check did not run";
    EXPECT_EQ(result["errors"], nlohmann::json::array());
    EXPECT_EQ(result["width"], 1400);
    EXPECT_EQ(result["scrolls"], false) << result.dump();
    ASSERT_EQ(result["groups"].size(), 5u) << result.dump();
    for (const auto &group : result["groups"]) {
        EXPECT_TRUE(group["shown"].get<bool>()) << group.dump();
        EXPECT_GE(group["left"].get<double>(), 0) << group.dump();
        EXPECT_LE(group["right"].get<double>(), 1400) << group.dump();
    }
    // Fuel is the module's alone, flips every solver's but cadical's.
    EXPECT_EQ(result["fuel"], 1);
    EXPECT_EQ(result["flips"], 4);
    // A folded group's CPU column takes no room until its button opens it.
    EXPECT_EQ(result["folded"], 0);
    EXPECT_GT(result["opened"].get<double>(), 0);
    EXPECT_EQ(result["span"], 5);  // yalsat: status, wall, CPU, memory, flips
    EXPECT_EQ(result["solvers"], 5);
    EXPECT_GT(result["best"].get<int>(), 0);
    // The set named relative to the sets' common folder.
    EXPECT_EQ(result["set"], "Instance set uf50");
}

}  // namespace
}  // namespace velk::testing
