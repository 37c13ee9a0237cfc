// Result lines as every command reads them back: one reader checks each
// field, so that summarize, compare, plot and --resume refuse alike what is
// no result; a pair has one result; and a resumed file stays one campaign.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <filesystem>

#include "host/run_velk.h"

namespace velk::testing {
namespace {

using nlohmann::json;

constexpr char kTrack[] = "num_variables=20,clause_ratio_permille=4267";

json valid_line(const std::string &instance, int seed_number) {
    json line;
    line["set"] = "s";
    line["instance"] = instance;
    line["instance_sha256"] = std::string(64, 'a');
    line["seed_number"] = seed_number;
    line["seed"] = std::string(1, char('0' + seed_number)) + std::string(63, '0');
    line["status"] = "satisfied";
    line["fuel_used"] = 1000;
    line["num_reports"] = 2;
    line["reports_sha256"] = std::string(64, 'b');
    line["wall_seconds"] = 0.5;
    return line;
}

std::string two_good_lines() {
    return valid_line("a.cnf", 0).dump() + "\n" + valid_line("a.cnf", 1).dump() + "\n";
}

TEST(VelkResultLines, EveryCommandRefusesWhatIsNoResultNamingFileAndLine) {
    struct Case {
        const char *name;
        std::string line;  // line 3 of the file
        const char *message;
    };
    auto with = [](const std::string &field, json value) {
        json line = valid_line("a.cnf", 2);
        line[field] = value;
        return line.dump();
    };
    std::vector<Case> cases = {
        {"fractional fuel", with("fuel_used", 1.5), "\"fuel_used\" must be a whole number"},
        {"negative fuel", with("fuel_used", -5),
         "\"fuel_used\" must be a whole number, at least 0"},
        {"unknown status", with("status", "victory"), "\"status\" must be one of satisfied"},
        {"huge wall time", with("wall_seconds", 1e308), "\"wall_seconds\" must be a number"},
        {"negative wall time", with("wall_seconds", -1e308), "\"wall_seconds\" must be a number"},
        {"text for a count", with("num_reports", "2"), "\"num_reports\" must be a whole number"},
        {"short digest", with("reports_sha256", "abc"), "64 hexadecimal digits"},
        {"no seed",
         [] {
             json line = valid_line("a.cnf", 2);
             line.erase("seed");
             return line.dump();
         }(),
         "needs the field \"seed\""},
        // Fields are bounded before a line is parsed, so that a huge one
        // inside the file's limit is never copied whole.
        {"an error of 64 KiB and a byte", with("error", std::string(65537, 'x')),
         "the field \"error\" takes 65537 bytes, more than the 64 KiB a result line's \"error\" "
         "may take"},
        {"hyperparameters of 1 MiB and a byte", with("hyperparameters", std::string(1048577, 'h')),
         "the field \"hyperparameters\" takes 1048577 bytes, more than the 1 MiB"},
        {"a number of 70,000 digits",
         [] {
             std::string line = valid_line("a.cnf", 2).dump();
             line.insert(line.size() - 1, ",\"big\":1" + std::string(69999, '0'));
             return line;
         }(),
         "the field \"big\" takes 70000 bytes"},
        {"an array of 2,000 values", with("extra", json(std::vector<int>(2000, 1))),
         "the line holds more than 1024 values (the last in the field \"extra\")"},
        {"a field name of 300 bytes", with(std::string(300, 'k'), 1),
         "a field name takes 300 bytes"},
        {"a line of 12 MB",
         [] {
             json line = valid_line("a.cnf", 2);
             for (int i = 0; i < 200; ++i) line["f" + std::to_string(i)] = std::string(60000, 'y');
             return line.dump();
         }(),
         "bytes, more than the 8 MiB a result line may take"},
        {"repeated key",
         R"({"instance":"a.cnf","seed":")" + std::string(64, '0') +
             R"(","status":"satisfied","status":"unknown","wall_seconds":1})",
         "the field \"status\" is given twice"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory scratch;
        std::string file = scratch.write("r.jsonl", two_good_lines() + c.line + "\n");
        std::string good = scratch.write("good.jsonl", two_good_lines());
        std::string where = file + " line 3: ";
        for (const std::vector<std::string> &args :
             {std::vector<std::string>{"summarize", file},
              {"compare", good, file},
              {"plot", file, "--output", scratch.file("p.svg")}}) {
            SCOPED_TRACE(args[0]);
            VelkRun run = run_velk(args);
            EXPECT_EQ(run.exit_status, 1) << run.err;
            EXPECT_NE(run.err.find(where), std::string::npos) << run.err;
            EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
            EXPECT_EQ(lines(run.err).size(), 1u) << run.err;
        }
    }
}

// The largest fields a result line may hold are read.
TEST(VelkResultLines, FieldsAtTheirBoundsAreRead) {
    ScratchDirectory scratch;
    json line = valid_line("a.cnf", 0);
    line["error"] = std::string(65536, 'x');
    line["hyperparameters"] = std::string(1048576, 'h');
    line["set"] = std::string(1048576, 's');
    std::string file = scratch.write("r.jsonl", line.dump() + "\n");
    VelkRun run = run_velk({"summarize", file});
    EXPECT_EQ(run.exit_status, 0) << run.err.substr(0, 500);
}

// Two different lines for one pair are two results where there is one:
// refused naming the pair and both lines. The same line twice, as when two
// files overlap, is one result.
TEST(VelkResultLines, TwoDifferentLinesForOnePairAreRefused) {
    ScratchDirectory scratch;
    json other = valid_line("a.cnf", 1);
    other["status"] = "unknown";
    std::string text = two_good_lines() + other.dump() + "\n";
    std::string file = scratch.write("r.jsonl", text);
    std::string good = scratch.write("good.jsonl", two_good_lines());
    // Every reader alike: plot and report too, which would draw one of them.
    std::string picture = scratch.file("p.svg"), page = scratch.file("p.html");
    for (const std::vector<std::string> &args : {std::vector<std::string>{"summarize", file},
                                                 {"compare", good, file},
                                                 {"compare", file, good},
                                                 {"plot", file, "--output", picture},
                                                 {"report", good, file, "--output", page}}) {
        SCOPED_TRACE(args[0]);
        VelkRun run = run_velk(args);
        EXPECT_EQ(run.exit_status, 1) << run.err;
        EXPECT_NE(run.err.find(file + " line 2 and " + file + " line 3"), std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("(a.cnf, seed 1000"), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(picture) || std::filesystem::exists(page));
    }
    // Across files too.
    std::string changed = scratch.write("changed.jsonl", other.dump() + "\n");
    VelkRun across = run_velk({"summarize", good, changed});
    EXPECT_EQ(across.exit_status, 1) << across.err;
    EXPECT_NE(across.err.find(good + " line 2 and " + changed + " line 1"), std::string::npos)
        << across.err;

    VelkRun overlap = run_velk({"summarize", good, good});
    EXPECT_EQ(overlap.exit_status, 0) << overlap.err;
    EXPECT_NE(overlap.out.find("pairs           2\n"), std::string::npos) << overlap.out;
    std::string repeated = scratch.write("repeated.jsonl", two_good_lines() + two_good_lines());
    VelkRun drawn = run_velk({"plot", repeated, "--output", picture});
    EXPECT_NE(drawn.err.find("2 repeated lines counted once"), std::string::npos) << drawn.err;
    // A build without plotting (the Arm cross build) reads the lines alike
    // but draws nothing.
    if (drawn.err.find("built without plotting") == std::string::npos)
        EXPECT_EQ(drawn.exit_status, 0) << drawn.err;
}

// CSV goes to spreadsheets, which run a cell that begins with =, +, -, @ (or
// a tab or carriage return before one) as a formula: such a text cell gets
// the apostrophe that marks it as text; numbers stay numbers.
TEST(VelkResultLines, CsvCellsASpreadsheetWouldRunAreText) {
    ScratchDirectory scratch;
    struct Case {
        const char *field;
        json value;
        std::string cell;
    } cases[] = {
        {"set", "=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {"set", "+1+cmd|' /C calc'!A0", "'+1+cmd|' /C calc'!A0"},
        {"instance", "-2+3.cnf", "'-2+3.cnf"},
        {"set", "@SUM(A1)", "'@SUM(A1)"},
        {"set", "\t=1", "'\t=1"},
        {"error", "\r=1", "\"'\r=1\""},
        {"set", "a=1", "a=1"},
        {"wall_seconds", 0.5, "0.5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.value.dump());
        json line = valid_line("a.cnf", 0);
        line[c.field] = c.value;
        std::string file = scratch.write("r.jsonl", line.dump() + "\n");
        VelkRun run = run_velk({"summarize", "--csv", file});
        ASSERT_EQ(run.exit_status, 0) << run.err;
        std::vector<std::string> rows = lines(run.out);
        ASSERT_EQ(rows.size(), 2u) << run.out;
        EXPECT_NE(("," + rows[1] + ",").find("," + c.cell + ","), std::string::npos) << rows[1];
    }
    // batch --format csv writes its rows the same way.
    VelkRun batch = run_velk({"batch", "--track", kTrack, "--seeds", "0", "--fuel", "1000", "--set",
                              "=1+2", "--format", "csv"});
    ASSERT_EQ(batch.exit_status, 0) << batch.err;
    EXPECT_EQ(lines(batch.out).at(1).rfind("'=1+2,", 0), 0u) << batch.out;
}

// A resume file is one campaign: each setting that changes a result must be
// the file's, and the refusal names the one that differs, leaving the file
// as it was.
TEST(VelkResultLines, AResumeFileHoldsOneCampaign) {
    ScratchDirectory scratch;
    std::string cnf = scratch.write("c.cnf", "p cnf 3 2\n1 -2 0\n2 3 0\n");
    std::string results = scratch.file("results.jsonl");
    std::vector<std::string> args = {"batch",   cnf,    "--track",  kTrack,
                                     "--seeds", "0..2", "--resume", results};
    auto with = [&](std::vector<std::string> more, bool same_fuel = true) {
        std::vector<std::string> all = args;
        if (same_fuel) all.insert(all.end(), {"--fuel", "100000"});
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    VelkRun first = run_velk(with({"--memory-limit", "64M"}));
    ASSERT_EQ(first.exit_status, 0) << first.err;
    const std::string campaign = read_text_file(results);
    ASSERT_EQ(lines(campaign).size(), 6u);
    // Resuming the same campaign adds nothing.
    VelkRun same = run_velk(with({"--memory-limit", "64M"}));
    EXPECT_EQ(same.exit_status, 0) << same.err;
    EXPECT_EQ(read_text_file(results), campaign);

    struct Case {
        const char *name;
        std::vector<std::string> args;
        std::function<void()> change;
        std::string message;
    } cases[] = {
        {"another timeout", with({"--memory-limit", "64M", "--timeout", "100"}), [] {},
         "its timeout is none, not 100"},
        {"another memory limit", with({"--memory-limit", "32M"}), [] {},
         "its memory_limit is 67108864, not 33554432: resume with the same --memory-limit"},
        {"another budget", with({"--memory-limit", "64M", "--fuel", "5000"}, false), [] {},
         "its fuel_budget is 100000, not 5000"},
        {"another seed prefix", with({"--memory-limit", "64M", "--seed-prefix", "ab"}), [] {},
         "resume with the same --seed-prefix"},
        {"an instance file changed", with({"--memory-limit", "64M"}),
         [&] { scratch.write("c.cnf", "p cnf 3 2\n1 2 0\n2 3 0\n"); }, "its instance_sha256 is "},
        // Its pairs and their sets are the campaign's: a file of more seeds,
        // of another instance, or under another --set would be counted as
        // this one's.
        {"fewer seeds",
         {"batch", cnf, "--track", kTrack, "--seeds", "0..1", "--resume", results, "--fuel",
          "100000", "--memory-limit", "64M"},
         [] {},
         "is not one of --seeds 0..1: resume with the same --seeds"},
        {"an instance left out",
         {"batch", "--track", kTrack, "--seeds", "0..2", "--resume", results, "--fuel", "100000",
          "--memory-limit", "64M"},
         [] {},
         "is of another campaign: its instance " + cnf +
             " is not one of this campaign's: resume with the same instance files and --track"},
        {"another set", with({"--memory-limit", "64M", "--set", "other"}), [] {},
         ", not other: resume with the same --set"},
        {"a line of another velk", with({"--memory-limit", "64M"}),
         [&] {
             std::string text = campaign;
             size_t at = text.rfind("\"velk\":\"velk ");
             text.replace(at + 8, 4, "kelv");
             scratch.write("results.jsonl", text);
         },
         "line 6 is of another campaign: its velk is kelv"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        scratch.write("c.cnf", "p cnf 3 2\n1 -2 0\n2 3 0\n");
        scratch.write("results.jsonl", campaign);
        c.change();
        std::string before = read_text_file(results);
        VelkRun run = run_velk(c.args);
        EXPECT_EQ(run.exit_status, 1) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(lines(run.err).size(), 1u) << run.err;
        EXPECT_EQ(read_text_file(results), before);
    }

    // A second line for a pair, equal or not, was written by something else.
    scratch.write("results.jsonl", campaign + lines(campaign)[1] + "\n");
    VelkRun twice = run_velk(with({"--memory-limit", "64M"}));
    EXPECT_EQ(twice.exit_status, 1) << twice.err;
    EXPECT_NE(twice.err.find(results + " line 2 and line 7 are both about the pair"),
              std::string::npos)
        << twice.err;
}

// A result file that cannot be opened, or that would keep no line (a FIFO,
// a device), is an output failure, found before any solve.
TEST(VelkResultLines, AResumeFileThatCannotKeepTheLinesIsStatusTwo) {
    ScratchDirectory scratch;
    scratch.write("plain", "x");
    std::string fifo = scratch.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char *name;
        std::string path;
        const char *message;
    } cases[] = {
        {"in a plain file", scratch.file("plain/results.jsonl"), "cannot open the result file"},
        {"a FIFO", fifo, " is not a regular file: --resume keeps the lines in a file"},
        {"a device", "/dev/null", "/dev/null is not a regular file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VelkRun run = run_velk({"batch", "--track", kTrack, "--seeds", "0..1", "--resume", c.path});
        EXPECT_EQ(run.exit_status, 2) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(lines(run.err).size(), 1u) << run.err;
    }
}

}  // namespace
}  // namespace velk::testing
