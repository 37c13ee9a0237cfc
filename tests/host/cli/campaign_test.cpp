// velk batch over instance files and seeds, resumed after a kill, and
// velk summarize over overlapping and cut result files.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>

#include "host/run_velk.h"

namespace velk::testing {
namespace {

using nlohmann::json;

// Each of these small formulas is satisfied by every seed in a few
// milliseconds, so that a campaign over them is quick and deterministic.
constexpr char kEasyTrack[] = "num_variables=30,clause_ratio_permille=3500";

// Writes f1.cnf, f2.cnf and f3.cnf, generated from seeds 1 to 3, and returns their paths in that
// order. The names matter to the tests that match them with a glob or look for them in messages.
std::vector<std::string> write_instances(const ScratchDirectory &scratch) {
    std::vector<std::string> paths;
    for (int i = 1; i <= 3; ++i) {
        std::string path = scratch.file("f" + std::to_string(i) + ".cnf");
        VelkRun run = run_velk({"generate", "--seed", std::to_string(i), "--track", kEasyTrack,
                                "--format", "dimacs", "--output", path});
        EXPECT_EQ(run.exit_status, 0) << run.err;
        paths.push_back(path);
    }
    return paths;
}

// The result lines without what legitimately differs from run to run (the
// times and the process's memory), sorted.
std::vector<std::string> normalised(const std::string &text) {
    // Parsing and dumping puts the keys of a line in alphabetical order, and the sort below
    // removes the order in which pairs finished. Repeated lines are kept, so a pair solved twice
    // makes the result longer than expected and the comparison fails.
    std::vector<std::string> result;
    for (const std::string &line : lines(text)) {
        json value = json::parse(line);
        // Erasing a key that is absent does nothing, so lines without read_seconds, for instance,
        // pass through as well.
        for (const char *varying :
             {"wall_seconds", "cpu_seconds", "read_seconds", "call_seconds", "peak_rss_bytes"})
            value.erase(varying);
        result.push_back(value.dump());
    }
    std::sort(result.begin(), result.end());
    return result;
}

// Three files by five seeds make 15 pairs. With one job they are solved one at a time, which gives
// a kill a point between the first results and the last.
std::vector<std::string> campaign_args(const std::vector<std::string> &files) {
    std::vector<std::string> args{"batch"};
    args.insert(args.end(), files.begin(), files.end());
    for (const char *word : {"--seeds", "0..4", "--fuel", "100000000000", "--jobs", "1"})
        args.push_back(word);
    return args;
}

TEST(VelkCampaign, KilledAndResumedCampaignHasTheLinesOfTheWholeRun) {
    ScratchDirectory scratch;
    std::vector<std::string> files = write_instances(scratch);
    // The uninterrupted run without --resume is the reference that the killed and resumed file is
    // compared with.
    VelkRun whole = run_velk(campaign_args(files));
    ASSERT_EQ(whole.exit_status, 0) << whole.err;
    std::vector<std::string> expected = normalised(whole.out);
    ASSERT_EQ(expected.size(), 15u);
    json first = json::parse(lines(whole.out).front());
    for (const char *field : {"set",
                              "instance",
                              "instance_sha256",
                              "seed_number",
                              "seed",
                              "status",
                              "fuel_used",
                              "fuel_budget",
                              "max_flips",
                              "runtime_signature",
                              "total_memory_usage",
                              "curr_memory_usage",
                              "max_memory_usage",
                              "num_reports",
                              "reports_sha256",
                              "wall_seconds",
                              "cpu_seconds",
                              "peak_rss_bytes",
                              "memory_limit",
                              "hyperparameters",
                              "hyperparameters_sha256",
                              "module",
                              "module_sha256",
                              "velk"})
        EXPECT_TRUE(first.contains(field)) << "the result line lacks " << field;
    // 100000000000 does not fit in 32 bits, whose largest value is 4294967295, so a budget
    // narrowed on its way to the line would show here.
    EXPECT_EQ(first["fuel_budget"], 100000000000);

    std::string results = scratch.file("results.jsonl");
    std::vector<std::string> args = campaign_args(files);
    // These two words must come last: the value of --fuel is then fifth from the end, followed by
    // --jobs, 1, --resume and the path. The assignments to args[args.size() - 5] further down
    // count on that.
    args.insert(args.end(), {"--resume", results});
    RunOptions kill_midway;
    // Four of 15 lines leave both something to keep and something to solve. The file may hold more
    // than four by the time the kill lands, so the check after the run is also a lower bound.
    kill_midway.kill_when = [&] { return lines(read_text_file(results)).size() >= 4; };
    run_velk(args, kill_midway);
    EXPECT_GE(lines(read_text_file(results)).size(), 4u);
    // A write cut short by the kill, as a full disk or a lost node leaves it.
    std::ofstream(results, std::ios::app) << R"({"set":".","instance":"f3.c)";

    VelkRun resumed = run_velk(args);
    ASSERT_EQ(resumed.exit_status, 0) << resumed.err;
    EXPECT_NE(resumed.err.find("was cut short; dropped"), std::string::npos) << resumed.err;
    // With --resume the result lines go to the file, so standard output stays empty.
    EXPECT_TRUE(resumed.out.empty()) << resumed.out;
    // This one comparison covers three things: the cut line is gone, the pair it belonged to is
    // solved, and no kept pair is solved again.
    EXPECT_EQ(normalised(read_text_file(results)), expected);
    // The summary covers the whole file, the pairs of the killed run too.
    EXPECT_NE(resumed.err.find("pairs           15 of 15 finished, "), std::string::npos)
        << resumed.err;
    EXPECT_NE(resumed.err.find("satisfied       15 (100.0%)"), std::string::npos) << resumed.err;

    // Resuming a finished campaign solves nothing and adds nothing.
    VelkRun again = run_velk(args);
    ASSERT_EQ(again.exit_status, 0) << again.err;
    // The summary still counts the 15 pairs as finished and tells that earlier runs did them,
    // which is how a run with nothing left to do can be recognised.
    EXPECT_NE(again.err.find("pairs           15 of 15 finished, 15 of them by earlier runs"),
              std::string::npos)
        << again.err;
    EXPECT_EQ(normalised(read_text_file(results)), expected);

    // Another budget is another campaign: not mixed into the same file.
    args[args.size() - 5] = "1000";
    // Only the budget differs from the earlier runs. The refusal names the field with both values,
    // the one in the file first and the one asked for second.
    VelkRun other = run_velk(args);
    EXPECT_EQ(other.exit_status, 1);
    EXPECT_NE(other.err.find("its fuel_budget is 100000000000, not 1000"), std::string::npos)
        << other.err;

    // So is another hyperparameter text, even one the module reads alike.
    args[args.size() - 5] = "100000000000";
    // Appended only after the budget is put back: with two more words at the end, the fifth from
    // the end would be the value of --jobs and no longer the fuel.
    args.insert(args.end(), {"--hyperparameters", "{}"});
    VelkRun texted = run_velk(args);
    EXPECT_EQ(texted.exit_status, 1);
    EXPECT_NE(texted.err.find("its hyperparameters is none, not {}: resume with the same "
                              "--hyperparameters"),
              std::string::npos)
        << texted.err;
    // Neither refused run may have added or removed a line.
    EXPECT_EQ(normalised(read_text_file(results)), expected);
}

TEST(VelkCampaign, GlobsListFilesAndCompressedInstancesNameTheSameCampaign) {
    ScratchDirectory scratch;
    std::vector<std::string> files = write_instances(scratch);
    // The comment line and the blank line must be skipped, which leaves three files; with seeds 2
    // and 3 that makes the six lines checked below.
    std::string list = scratch.write(
        "list.txt", "# the campaign\n" + files[0] + "\n\n" + files[1] + "\n" + files[2] + "\n");
    VelkRun listed =
        run_velk({"batch", "--list", list, "--seeds", "2..3", "--fuel", "100000000000"});
    // The pattern must select the three instances and leave out list.txt, which lies in the same
    // directory.
    VelkRun globbed =
        run_velk({"batch", scratch.file("f*.cnf"), "--seeds", "2..3", "--fuel", "100000000000"});
    ASSERT_EQ(listed.exit_status, 0) << listed.err;
    ASSERT_EQ(globbed.exit_status, 0) << globbed.err;
    EXPECT_EQ(normalised(listed.out), normalised(globbed.out));
    EXPECT_EQ(lines(listed.out).size(), 6u);

    // A pattern without a match is an error with status 1, so a mistyped path does not pass for a
    // campaign with nothing to do.
    VelkRun none = run_velk({"batch", scratch.file("g*.cnf"), "--seeds", "0"});
    EXPECT_EQ(none.exit_status, 1);
    EXPECT_NE(none.err.find("g*.cnf' matches no file."), std::string::npos) << none.err;
}

// A seed number means the same to solve, generate and batch.
TEST(VelkCampaign, SeedNumbersMeanTheSameEverywhere) {
    ScratchDirectory scratch;
    std::vector<std::string> files = write_instances(scratch);
    // Files and a track may be given together: one seed over one file and one track makes two
    // pairs.
    VelkRun batch = run_velk(
        {"batch", files[0], "--track", kEasyTrack, "--seeds", "3", "--fuel", "100000000000"});
    ASSERT_EQ(batch.exit_status, 0) << batch.err;
    std::map<std::string, json> by_instance;
    for (const std::string &line : lines(batch.out)) {
        json value = json::parse(line);
        // A line about a track has null as its instance, which tells the two apart. Two lines of
        // the same kind would share a key, so the size check below proves there is one of each.
        by_instance[value["instance"].is_null() ? "track" : "file"] = value;
    }
    ASSERT_EQ(by_instance.size(), 2u) << batch.out;

    VelkRun file = run_velk({"solve", files[0], "--seed", "3", "--fuel", "100000000000", "--json"});
    // The same seed spelled out in full: 3 as the first of 32 bytes, then 62 zero digits. It must
    // lead to the same signature as the plain number.
    VelkRun hex = run_velk({"solve", files[0], "--seed", "03" + std::string(62, '0'), "--fuel",
                            "100000000000", "--json"});
    VelkRun track = run_velk(
        {"solve", "--track", kEasyTrack, "--seed", "3", "--fuel", "100000000000", "--json"});
    EXPECT_EQ(json::parse(file.out)["runtime_signature"], by_instance["file"]["runtime_signature"]);
    EXPECT_EQ(json::parse(hex.out)["runtime_signature"], by_instance["file"]["runtime_signature"]);
    EXPECT_EQ(json::parse(track.out)["runtime_signature"],
              by_instance["track"]["runtime_signature"]);
    EXPECT_EQ(by_instance["track"]["seed"], "03" + std::string(62, '0'));

    // A parser that stopped at the first character it cannot use would take this for 3; the whole
    // word has to be valid.
    VelkRun bad = run_velk({"solve", files[0], "--seed", "3x"});
    EXPECT_EQ(bad.exit_status, 1);
    EXPECT_NE(bad.err.find("seed '3x' is neither a seed number"), std::string::npos) << bad.err;
}

// The commas that separate fields: not those inside a quoted field.
size_t csv_separators(const std::string &row) {
    size_t count = 0;
    bool quoted = false;
    for (char c : row) {
        // A quote inside a quoted field is written twice, which flips the state and flips it back,
        // so the field stays quoted. In a,"b,c",d two commas count and the one between b and c
        // does not.
        if (c == '"') quoted = !quoted;
        if (c == ',' && !quoted) ++count;
    }
    return count;
}

TEST(VelkCampaign, CsvHasAHeaderAndARowPerPair) {
    ScratchDirectory scratch;
    std::vector<std::string> files = write_instances(scratch);
    VelkRun csv = run_velk({"batch", files[0], files[1], "--seeds", "0..1", "--fuel",
                            "100000000000", "--format", "csv"});
    ASSERT_EQ(csv.exit_status, 0) << csv.err;
    std::vector<std::string> rows = lines(csv.out);
    // Two files by two seeds make four rows, and the header is the fifth.
    ASSERT_EQ(rows.size(), 5u) << csv.out;
    // rfind with position 0 matches only at the start of the row, so this fixes the names and
    // order of the leading columns and leaves the later ones free.
    EXPECT_EQ(rows[0].rfind("set,instance,track,instance_sha256,seed_number,seed,status,", 0), 0u);
    // An empty field still needs its comma, so equal counts mean that a row has as many columns as
    // the header.
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_EQ(csv_separators(rows[i]), csv_separators(rows[0])) << rows[i];
}

// Standard error is a file here, as a scheduler's log is: a progress line
// every --progress seconds, with the pairs done out of all.
TEST(VelkCampaign, ProgressGoesToTheLogAtItsIntervalWhenNotATerminal) {
    // Each solve searches for about a second, and --timeout bounds it.
    VelkRun run =
        run_velk({"batch", "--track", "num_variables=2000,clause_ratio_permille=4800", "--seeds",
                  "0..1", "--jobs", "1", "--timeout", "1.5", "--progress", "1"});
    // One job runs the two solves one after the other, long enough for the one-second interval to
    // pass before the batch ends. A solve stopped by its timeout does not make the command fail.
    ASSERT_EQ(run.exit_status, 0) << run.err;
    // The number of pairs done is left out of the match because it depends on when the line is
    // written.
    EXPECT_NE(run.err.find("/2 done, "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(" pairs/s, "), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\r'), std::string::npos) << run.err;
    // The campaign line leads the log, ahead of the progress lines.
    EXPECT_EQ(run.err.rfind("velk batch: track num_variables=2000", 0), 0u) << run.err;
}

// A batch a scheduler kills outright has said in its log which campaign it
// was running, from the start: before its first result (a module whose
// first solve never ends) as after it.
TEST(VelkCampaign, AKilledBatchHasLoggedItsCampaign) {
    constexpr char kTrack[] = "num_variables=20,clause_ratio_permille=4267";
    const std::string pausing = std::string(VELK_HOSTILE_MODULES) + "/pause_forever.so";
    struct Case {
        const char *name;
        std::vector<std::string> module;
        bool after_a_result;
    } cases[] = {
        {"killed after its first result", {}, true},
        {"killed during its first solve", {"--module", pausing}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory scratch;
        std::string out = scratch.file("out.jsonl");
        RunOptions options;
        // Sent to a file so that the predicate below can see the first result while the batch is
        // still running.
        options.standard_output = out;
        auto start = std::chrono::steady_clock::now();
        // The first case waits for output. In the second no result ever comes, so it waits for
        // more than a second instead, time enough for the campaign line to be written.
        options.kill_when = [&] {
            return c.after_a_result
                       ? !read_text_file(out).empty()
                       : std::chrono::steady_clock::now() - start > std::chrono::seconds(1);
        };
        // 100001 seeds keep the batch from finishing before the kill, and the small fuel budget
        // makes the first result come soon.
        std::vector<std::string> args = {"batch",  "--track", kTrack,   "--seeds", "0..100000",
                                         "--jobs", "1",       "--fuel", "100000"};
        args.insert(args.end(), c.module.begin(), c.module.end());
        VelkRun run = run_velk(args, options);
        EXPECT_EQ(run.exit_status, -1) << "killed";
        if (!c.after_a_result) EXPECT_EQ(read_text_file(out), "") << "killed before any result";
        // The entire log is compared and not searched: a killed batch has this one line, with no
        // summary after it.
        EXPECT_EQ(run.err, "velk batch: track " + std::string(kTrack) +
                               ", seeds 0..100000, shard 1/1, 1 jobs\n");
    }
}

TEST(VelkSummarize, OverlappingFilesCountEachLineOnceAndACutLastLineIsLeftOut) {
    ScratchDirectory scratch;
    std::vector<std::string> files = write_instances(scratch);
    // Two files and a track by five seeds make 15 lines, all under the set name given here, so the
    // summary has one block for them.
    VelkRun run = run_velk({"batch", files[0], files[1], "--seeds", "0..4", "--fuel",
                            "100000000000", "--track", kEasyTrack, "--set", "mixed"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    std::vector<std::string> all = lines(run.out);
    ASSERT_EQ(all.size(), 15u);
    std::string a, b;
    for (size_t i = 0; i < 10; ++i) a += all[i] + "\n";
    for (size_t i = 5; i < 15; ++i) b += all[i] + "\n";
    // Half a line without a line break after ten whole ones, the shape a write cut short leaves.
    std::string cut = b + all[0].substr(0, all[0].size() / 2);

    VelkRun whole = run_velk({"summarize", scratch.write("whole.jsonl", run.out)});
    VelkRun merged =
        run_velk({"summarize", scratch.write("a.jsonl", a), scratch.write("b.jsonl", cut)});
    ASSERT_EQ(merged.exit_status, 0) << merged.err;
    // The summary is the same as that of the undivided output. The notes on the cut line and the
    // repeats go to standard error, so they do not disturb it.
    EXPECT_EQ(merged.out, whole.out);
    EXPECT_NE(merged.out.find("set             mixed\npairs           15\n"), std::string::npos)
        << merged.out;
    EXPECT_NE(merged.err.find("the last line of " + scratch.file("b.jsonl") + " was cut short"),
              std::string::npos)
        << merged.err;
    EXPECT_NE(merged.err.find("5 repeated lines counted once"), std::string::npos) << merged.err;

    // A cut line in the middle of a file is damage, not a write cut short.
    VelkRun damaged = run_velk({"summarize", scratch.write("c.jsonl", cut + "\n" + a)});
    EXPECT_EQ(damaged.exit_status, 1);
    EXPECT_NE(damaged.err.find("c.jsonl line 11, column "), std::string::npos) << damaged.err;
    EXPECT_NE(damaged.err.find(": not valid JSON"), std::string::npos) << damaged.err;
}

TEST(VelkSummarize, DifferentBudgetsAreNotMergedUnlessAsked) {
    ScratchDirectory scratch;
    std::vector<std::string> files = write_instances(scratch);
    // The same file and seeds run twice, so the two results differ in their budget: 1000 fuel
    // solves neither seed and the larger budget solves both.
    VelkRun low = run_velk({"batch", files[0], "--seeds", "0..1", "--fuel", "1000"});
    VelkRun high = run_velk({"batch", files[0], "--seeds", "0..1", "--fuel", "100000000000"});
    std::string a = scratch.write("low.jsonl", low.out), b = scratch.write("high.jsonl", high.out);
    VelkRun refused = run_velk({"summarize", a, b});
    EXPECT_EQ(refused.exit_status, 1);
    EXPECT_NE(refused.err.find("come from different configurations"), std::string::npos)
        << refused.err;
    // With --mixed each budget keeps a block of its own, 0 of 2 and 2 of 2, and the pairs are not
    // pooled into one rate of 50%.
    VelkRun mixed = run_velk({"summarize", a, b, "--mixed"});
    ASSERT_EQ(mixed.exit_status, 0) << mixed.err;
    EXPECT_NE(mixed.out.find("budget 1000\npairs           2\nsatisfied       0 (0.0%)\n"),
              std::string::npos)
        << mixed.out;
    EXPECT_NE(
        mixed.out.find("budget 100000000000\npairs           2\nsatisfied       2 (100.0%)\n"),
        std::string::npos)
        << mixed.out;
}

// Lines of an older velk, which recorded no CPU time or peak memory, sit
// beside newer ones: those figures are taken over the lines that have them
// and say so, never counting the missing ones as 0. Per instance, every
// figure is a median of that instance's lines; wrong answers (another
// solver's) are counted apart.
TEST(VelkSummarize, OlderLinesLeaveTheirFiguresEmptyAndInstancesGetARowEach) {
    ScratchDirectory scratch;
    // Builds one result line by hand. An empty optional leaves its key out altogether, as an older
    // line would, and does not write null. The seed ends in a single digit, so it must be from 0
    // to 9.
    auto line = [](const char *instance, int seed, const char *status, double wall,
                   std::optional<double> cpu, std::optional<uint64_t> rss) {
        json value{{"set", "s"},
                   {"instance", instance},
                   {"seed", std::string(63, '0') + char('0' + seed)},
                   {"status", status},
                   {"fuel_used", 1000 * seed},
                   {"wall_seconds", wall}};
        if (cpu) value["cpu_seconds"] = *cpu;
        if (rss) value["peak_rss_bytes"] = *rss;
        return value.dump() + "\n";
    };
    // Over the five lines the wall times 1 to 5 have median 3, while CPU time is known for three:
    // 0.5, 2.5 and 3.5, with median 2.5. Two zeros for the missing ones would pull that down to
    // 0.5. For a.cnf the median of 0.5 and 2.5 is 1.5; for b.cnf the fuel of 4000 and 5000 gives
    // 4500.
    std::string text = line("a.cnf", 1, "satisfied", 1.0, 0.5, 1048576) +
                       line("a.cnf", 2, "unknown", 3.0, 2.5, 3145728) +
                       line("a.cnf", 3, "satisfied", 2.0, std::nullopt, std::nullopt) +
                       line("b.cnf", 4, "wrong", 4.0, 3.5, 2097152) +
                       line("b.cnf", 5, "satisfied", 5.0, std::nullopt, std::nullopt);
    VelkRun run = run_velk({"summarize", scratch.write("r.jsonl", text), "--by", "instance"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    // Only these pieces of the output are fixed. A piece that spans line breaks also fixes the
    // order of its lines.
    for (const char *expected : {
             "pairs           5\nsatisfied       3 (60.0%)\nunknown         1\nwrong           1\n",
             "wall per pair   median 3.000 s, p90 5.000 s, max 5.000 s\n",
             "cpu per pair    median 2.500 s, p90 3.500 s, max 3.500 s (on the 3 of 5 pairs "
             "that know it)\n",
             "peak rss        median 2.00 MiB, p90 3.00 MiB, max 3.00 MiB (on the 3 of 5 pairs ",
             "instance   pairs         solved   wrong      median fuel  median wall   median cpu "
             "  median rss\n",
             "a.cnf          3        2 (67%)       0             2000      2.000 s      1.500 s "
             "    2.00 MiB\n",
             "b.cnf          2        1 (50%)       1             4500      4.500 s      3.500 s "
             "    2.00 MiB\n",
         })
        EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;

    // The file written above is used again, so what fails here is the name of the view and not the
    // input.
    VelkRun bad_view = run_velk({"summarize", scratch.file("r.jsonl"), "--by", "seed"});
    EXPECT_EQ(bad_view.exit_status, 1);
    EXPECT_NE(
        bad_view.err.find("--by: 'seed' is no view of summarize; the one there is: instance."),
        std::string::npos)
        << bad_view.err;
}

}  // namespace
}  // namespace velk::testing
