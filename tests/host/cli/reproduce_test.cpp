// velk reproduce: a campaign of the shipped module solved again line by
// line, confirmed where nothing changed, and each edited figure, external
// solver's line, time-limited line, changed instance and changed module
// build named as such, with its reason.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/run_velk.h"

namespace velk::testing {
namespace {

using nlohmann::json;

// Easy instances: every seed satisfies them quickly, so that a budget of
// the median fuel leaves some lines satisfied and the others with their
// fuel exhausted.
constexpr char kTrack[] = "num_variables=30,clause_ratio_permille=3500";

// Whether this is a ThreadSanitizer build: its solves are slow, and a
// hundred lines there would check no more than twenty.
bool thread_sanitized() {
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
    // The two checks are nested because a compiler without __has_feature could not parse a joint
    // condition that calls it; such a compiler skips both and takes the return below.
    return true;
#endif
#endif
    return false;
}

// The campaign's seeds: ten, so that it holds a hundred lines (a few
// seconds under the Arm emulator and AddressSanitizer too); two under
// ThreadSanitizer.
int campaign_seeds() { return thread_sanitized() ? 2 : 10; }

// A campaign of ten instance files × campaign_seeds() seeds of a copy of
// the shipped module, its result file, and the lines of a campaign with
// tries of the first instance.
class ReproduceCampaign {
public:
    // Builds everything in one pass, and the order matters: the module copy and the instances must
    // exist before the probe, and the probe's fuel sets the budget of the batch. Checks are
    // EXPECT, since gtest's ASSERT macros return a value-less result and cannot stand in a
    // constructor; after a failed step the later ones still run.
    ReproduceCampaign() {
        // Solving with a copy keeps the module next to the instances in the scratch directory,
        // under the path that module_path() gives to the batches here and to the tests.
        std::filesystem::copy_file(VELK_METERED_MODULE, module_path());
        std::filesystem::create_directory(scratch_.file("instances"));
        for (int i = 1; i <= 10; ++i) {
            std::string path = scratch_.file("instances/i" + std::to_string(i) + ".cnf");
            // The file number is also the generator's seed, so i1.cnf comes from seed 1 and is
            // instances_[0], the one used by the probe and the tries.
            VelkRun made = run_velk({"generate", "--seed", std::to_string(i), "--track", kTrack,
                                     "--format", "dimacs", "--output", path});
            EXPECT_EQ(made.exit_status, 0) << made.err;
            instances_.push_back(path);
        }
        // The median fuel of the first instance's seeds, in this build (a
        // sanitizer's charges more).
        VelkRun probe = run_velk(
            {"batch", instances_[0], "--seeds", "0..9", "--module", module_path(), "--jobs", "4"});
        // The probe sets no fuel budget of its own and runs ten seeds, whatever campaign_seeds()
        // says, so the median rests on ten figures under ThreadSanitizer too.
        EXPECT_EQ(probe.exit_status, 0) << probe.err;
        std::vector<uint64_t> fuel;
        for (const std::string &line : lines(probe.out))
            fuel.push_back(json::parse(line)["fuel_used"].get<uint64_t>());
        // Sorting makes the order in which the four jobs finished irrelevant. With ten figures,
        // size / 2 is 5, so the budget is the sixth smallest; at() throws if the probe gave no
        // line, where [] would read out of bounds.
        std::sort(fuel.begin(), fuel.end());
        std::vector<std::string> args{"batch"};
        args.insert(args.end(), instances_.begin(), instances_.end());
        // Seed ranges include both ends: ten seeds become 0..9 and two become 0..1, giving 100 or
        // 20 lines over the ten instances.
        args.insert(args.end(), {"--seeds", "0.." + std::to_string(campaign_seeds() - 1), "--fuel",
                                 std::to_string(fuel.at(fuel.size() / 2)), "--module",
                                 module_path(), "--jobs", "4"});
        VelkRun batch = run_velk(args);
        EXPECT_EQ(batch.exit_status, 0) << batch.err;
        // The same output is kept twice, split here and whole in results.jsonl, so results()[i] is
        // line i + 1 of the file. The tests rely on that offset when they name lines.
        results_ = lines(batch.out);
        scratch_.write("results.jsonl", batch.out);
        // Every try's fuel runs out in the set-up.
        VelkRun tries = run_velk({"batch", instances_[0], "--seeds", "4..5", "--tries", "3",
                                  "--fuel", "3000", "--module", module_path()});
        // A batch whose solves all run out of fuel still exits with 0; running out is a result,
        // not a failure of the command.
        EXPECT_EQ(tries.exit_status, 0) << tries.err;
        tried_ = lines(tries.out);
    }

    std::string module_path() const { return scratch_.file("sat_maximize.so"); }
    std::string results_path() const { return scratch_.file("results.jsonl"); }
    const std::vector<std::string> &results() const { return results_; }
    const std::vector<std::string> &tried() const { return tried_; }
    const std::vector<std::string> &instances() const { return instances_; }
    const ScratchDirectory &scratch() const { return scratch_; }

private:
    // Each path handed out above lies in this directory, and the constructor's body uses it from
    // its first statement, so it must be a member that is ready by then.
    ScratchDirectory scratch_;
    std::vector<std::string> instances_;
    std::vector<std::string> results_, tried_;
};

// The campaign is built at the first call and shared by the tests of this process, since its
// solves are the slow part. It is handed out const, so a test that needs altered lines makes
// copies. A failed EXPECT in the constructor counts against whichever test called first.
const ReproduceCampaign &campaign() {
    static const ReproduceCampaign kCampaign;
    return kCampaign;
}

struct Verdicts {
    // The verdict line of each line number.
    std::map<size_t, std::string> lines;
    // Keyed by the first word of a verdict line. Tests read it with [], which gives 0 for a word
    // that was not printed but needs a non-const Verdicts.
    std::map<std::string, size_t> counts;
    std::string summary;
};

// Sorts the printed lines into verdicts and summary. From "confirmed  /dir/results.jsonl:12  ..."
// with file "results.jsonl", it stores the line under 12 and adds one to "confirmed". Lines that
// mention neither the file nor the summary's prefix are passed over.
Verdicts verdicts_of(const VelkRun &run, const std::string &file) {
    Verdicts verdicts;
    for (const std::string &line : lines(run.out)) {
        if (line.rfind("velk reproduce: ", 0) == 0) {
            verdicts.summary = line;
            continue;
        }
        size_t at = line.find(file + ":");
        if (at == std::string::npos) continue;
        // stoul stops at the first character that is no digit, so the text after the number needs
        // no trimming; it throws if no number follows the colon.
        verdicts.lines[std::stoul(line.substr(at + file.size() + 1))] = line;
        // This counts printed lines, while the map above keeps one entry per number, so a line
        // reported twice would show up as a count that is too high.
        ++verdicts.counts[line.substr(0, line.find(' '))];
    }
    return verdicts;
}

// `line` with `field` set to `value`.
std::string edited(const std::string &line, const char *field, const json &value) {
    // Works on a parsed copy, so the campaign's line stays as it was. A field that is absent is
    // added, and dump() without an indent gives a single line, as a JSONL file needs.
    json parsed = json::parse(line);
    parsed[field] = value;
    return parsed.dump();
}

// Read as an unsigned 64-bit integer, so that large values such as signatures keep all their
// digits; a missing field or a text value throws.
uint64_t figure(const std::string &line, const char *field) {
    return json::parse(line)[field].get<uint64_t>();
}

TEST(VelkReproduce, ConfirmsEveryLineOfACampaignInTheOrderOfItsLines) {
    const ReproduceCampaign &made = campaign();
    size_t count = made.results().size();
    // Checked first, because the comparisons below would pass just as well on a campaign that lost
    // some of its lines.
    ASSERT_EQ(count, 10u * campaign_seeds());
    std::set<std::string> endings;
    for (const std::string &line : made.results()) {
        std::string status = json::parse(line)["status"].get<std::string>();
        endings.insert(status);
        EXPECT_TRUE(status == "satisfied" || status == "fuel_exhausted") << line;
    }
    // Fuel exhaustion is confirmed like any ending: its fuel and signature.
    ASSERT_EQ(endings, (std::set<std::string>{"satisfied", "fuel_exhausted"}));

    VelkRun run = run_velk({"reproduce", made.results_path(), "--jobs", "4"});
    EXPECT_EQ(run.exit_status, 0) << run.out << run.err;
    Verdicts verdicts = verdicts_of(run, "results.jsonl");
    EXPECT_EQ(verdicts.counts["confirmed"], count) << run.out;
    // One line each, in the file's order whatever order they ended in.
    std::vector<std::string> printed = lines(run.out);
    // One more than the campaign's lines, for the summary. It is an ASSERT because the loop below
    // indexes printed up to count - 1.
    ASSERT_EQ(printed.size(), count + 1) << run.out;
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(printed[i].rfind("confirmed  " + made.scratch().file("results.jsonl") + ":" +
                                       std::to_string(i + 1) + "  ",
                                   0),
                  0u)
            << printed[i];
    // For 100 lines this reads "velk reproduce: 100 lines in 1 file: 100 confirmed, 0 differ, 0
    // refused."
    EXPECT_EQ(verdicts.summary, "velk reproduce: " + std::to_string(count) + " lines in 1 file: " +
                                    std::to_string(count) + " confirmed, 0 differ, 0 refused.");
}

// One result file to reproduce and what must come of it. The three counts add up to the number of
// lines in the file, so a line that got no verdict cannot pass unnoticed.
struct Case {
    const char *name;
    // The result file's lines, made from the campaign's.
    std::function<std::vector<std::string>()> lines;
    std::vector<std::string> extra_args;
    // The table expects 8 once a line differs, even beside a refused one. Without a difference it
    // expects 1 when an instance, a module build or a try's seed does not match or nothing could
    // be re-run, and 0 when the only refusals are for limits or interruption beside a confirmed
    // line.
    int exit_status;
    // Words of the verdict line of each line number named (from 1).
    std::map<size_t, std::vector<std::string>> named;
    // These cover the whole file, whereas the words above may name just some lines: the case of a
    // module gone from its path names none and relies on 3 confirmed.
    size_t confirmed, differs, refused;
};

TEST(VelkReproduce, NamesEachLineThatDiffersOrCannotBeRerunWithItsReason) {
    const ReproduceCampaign &made = campaign();
    const std::vector<std::string> &results = made.results();
    ScratchDirectory other;
    VelkRun external = run_velk({"batch", made.instances()[0], "--seeds", "0", "--solver-command",
                                 std::string(VELK_FAKE_SOLVERS) + "/unknown.sh {file}"});
    ASSERT_EQ(external.exit_status, 0) << external.err;
    VelkRun slow = run_velk({"batch", "--track", "num_variables=3000,clause_ratio_permille=4267",
                             "--seeds", "0", "--timeout", "0.001", "--module", made.module_path()});
    ASSERT_EQ(slow.exit_status, 0) << slow.err;
    // The cases below need a line that really ended on its time limit; on a machine that solved it
    // in time they would test something else, so the test stops here.
    ASSERT_NE(slow.out.find("\"status\":\"timeout\""), std::string::npos) << slow.out;
    // The first instance's text with a comment more, and a build of
    // another module where the lines' module was.
    std::filesystem::copy_file(made.instances()[0], other.file("changed.cnf"));
    // A comment leaves the formula alone but changes the file's SHA-256, so the refusal must come
    // from the text's digest. The temporary stream is closed at the end of this statement, before
    // velk reads the file.
    std::ofstream(other.file("changed.cnf"), std::ios::app) << "c one more line\n";
    std::filesystem::copy_file(VELK_UNMETERED_MODULE, other.file("rebuilt.so"));
    // Changes just the module's path in the first three lines; the build they record stays that of
    // the campaign's module.
    auto with_module = [&](const std::string &module) {
        std::vector<std::string> lines;
        for (size_t i = 0; i < 3; ++i) lines.push_back(edited(results[i], "module", module));
        return lines;
    };
    std::string signature = std::to_string(figure(results[4], "runtime_signature"));
    std::string fuel = std::to_string(figure(results[7], "fuel_used"));

    // The lambdas capture by reference and run in the loop below, while the locals they use are
    // still alive.
    const std::vector<Case> cases = {
        {"a signature and a fuel figure edited, and an external solver's line",
         [&] {
             std::vector<std::string> lines = results;
             // Flipping the lowest bit changes any signature and cannot overflow: 6 becomes 7, and
             // 7 becomes 6.
             lines[4] =
                 edited(lines[4], "runtime_signature", figure(lines[4], "runtime_signature") ^ 1);
             lines[7] = edited(lines[7], "fuel_used", figure(lines[7], "fuel_used") + 5);
             lines.push_back(external.out.substr(0, external.out.find('\n')));
             return lines;
         },
         {},
         8,
         {{5, {"differs ", "runtime_signature recorded ", ", now " + signature}},
          {8, {"differs ", "fuel_used recorded ", ", now " + fuel}},
          {results.size() + 1,
           {"refused ", "an external solver's line ('",
            "unknown.sh {file}'): velk solves again "
            "a module's lines only"}}},
         results.size() - 2,
         2,
         1},
        {"lines that met a time or memory limit or were interrupted, beside one confirmed",
         [&] {
             return std::vector<std::string>{results[0], lines(slow.out)[0],
                                             edited(results[1], "status", "memory_limit"),
                                             edited(results[2], "status", "interrupted")};
         },
         {},
         0,
         {{2, {"refused ", "it ended on its wall time limit"}},
          {3, {"refused ", "it ended at its memory limit"}},
          {4, {"refused ", "it was interrupted"}}},
         1,
         0,
         3},
        {"nothing that can be re-run",
         [&] { return std::vector<std::string>{lines(slow.out)[0]}; },
         {},
         1,
         {{1, {"refused "}}},
         0,
         0,
         1},
        {"an instance changed and one gone",
         [&] {
             // Only the path is edited, so the first line still records the digest of the original
             // text. No gone.cnf is ever written.
             return std::vector<std::string>{
                 edited(results[0], "instance", other.file("changed.cnf")),
                 edited(results[1], "instance", other.file("gone.cnf")), results[2]};
         },
         {},
         1,
         {{1, {"refused ", "its instance holds text of SHA-256 ", " now, the line records "}},
          {2, {"refused ", "its instance cannot be read: ", "gone.cnf"}},
          {3, {"confirmed "}}},
         1,
         0,
         2},
        {"a module gone from its path, found among velk's own",
         [&] { return with_module("/nonexistent/sat_maximize.so"); },
         {},
         0,
         {},
         3,
         0,
         0},
        {"a module rebuilt",
         [&] { return with_module(other.file("rebuilt.so")); },
         {},
         1,
         {{1,
           {"refused ", "its module's build is not here: ", "rebuilt.so has SHA-256 ", "(--module ",
            "what differs is the finding)"}}},
         0,
         0,
         3},
        {"a module rebuilt, solved with the rebuilt one",
         [&] { return with_module(other.file("rebuilt.so")); },
         {"--module", other.file("rebuilt.so")},
         8,
         {{1, {"differs ", "fuel_used recorded ", ", now 0", "in place of its recorded build"}},
          {2, {"differs ", "fuel_used recorded ", ", now 0", "in place of its recorded build"}},
          {3, {"differs ", "fuel_used recorded ", ", now 0", "in place of its recorded build"}}},
         0,
         3,
         0},
        {"every try of a line with tries, and a try's seed edited",
         [&] {
             std::vector<std::string> lines = made.tried();
             // Seeds 4, 6 and 8 were tried (or 5, 7 and 9): one more than
             // the first is no third try's.
             std::string seed = json::parse(lines[0])["seed"].get<std::string>();
             ++seed[1];
             lines.push_back(edited(lines[0], "last_seed", seed));
             return lines;
         },
         {},
         1,
         {{1, {"confirmed "}},
          {3, {"refused ", "its last_seed is no try's seed after 3 tries from its seed"}}},
         2,
         0,
         1},
    };
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one directory, so each gets a file name of its own, which is also what
        // verdicts_of() looks for in the output.
        std::string name = "case" + std::to_string(++number) + ".jsonl";
        std::string text;
        for (const std::string &line : c.lines()) text += line + "\n";
        std::vector<std::string> args{"reproduce", other.write(name, text), "--jobs", "3"};
        args.insert(args.end(), c.extra_args.begin(), c.extra_args.end());
        VelkRun run = run_velk(args);
        // EXPECT rather than ASSERT, so that a failing case does not keep the later ones from
        // running.
        EXPECT_EQ(run.exit_status, c.exit_status) << run.out << run.err;
        Verdicts verdicts = verdicts_of(run, name);
        EXPECT_EQ(verdicts.counts["confirmed"], c.confirmed) << run.out;
        EXPECT_EQ(verdicts.counts["differs"], c.differs) << run.out;
        EXPECT_EQ(verdicts.counts["refused"], c.refused) << run.out;
        // A named line that got no verdict is created here as empty text, so its words are
        // reported as not found instead of the test crashing. Such empty entries pass the last
        // loop, as they do not begin with "differs".
        for (const auto &[line, words] : c.named)
            for (const std::string &word : words)
                EXPECT_NE(verdicts.lines[line].find(word), std::string::npos)
                    << "line " << line << ": " << word << "\n"
                    << run.out;
        // No other line differs than those named.
        for (const auto &[line, text] : verdicts.lines)
            if (text.rfind("differs", 0) == 0) EXPECT_TRUE(c.named.count(line)) << text;
    }
}

TEST(VelkReproduce, ASampleIsTheSameLinesForTheSameSeedAndJsonSaysWhatTheLinesSay) {
    const ReproduceCampaign &made = campaign();
    std::vector<std::string> args{"reproduce", made.results_path(), "--sample",
                                  "5",         "--sample-seed",     "7"};
    VelkRun first = run_velk(args), again = run_velk(args);
    EXPECT_EQ(first.exit_status, 0) << first.out << first.err;
    // Comparing the whole output demands more than the same choice of lines: nothing that varies
    // between runs, such as a time taken, may be printed.
    EXPECT_EQ(first.out, again.out);
    Verdicts verdicts = verdicts_of(first, "results.jsonl");
    EXPECT_EQ(verdicts.counts["confirmed"], 5u) << first.out;
    EXPECT_EQ(verdicts.summary, "velk reproduce: 5 lines sampled (--sample-seed 7) of " +
                                    std::to_string(made.results().size()) +
                                    " in 1 file: 5 confirmed, 0 differ, 0 refused.");

    // Added to the same arguments, so the JSON run draws the same sample and can be held against
    // the verdicts read from the text.
    args.push_back("--json");
    VelkRun json_run = run_velk(args);
    EXPECT_EQ(json_run.exit_status, 0) << json_run.err;
    json out = json::parse(json_run.out);
    EXPECT_EQ(out["confirmed"], 5);
    EXPECT_EQ(out["differ"], 0);
    EXPECT_EQ(out["sample"], json({{"size", 5}, {"seed", 7}}));
    // The loop below steps through the text's verdicts in parallel, so the sizes must agree before
    // it starts.
    ASSERT_EQ(out["lines"].size(), 5u);
    // The map is ordered by line number, so the JSON must list the sampled lines in ascending
    // order too, not in the order they were drawn.
    auto line = verdicts.lines.begin();
    for (const json &verdict : out["lines"]) {
        EXPECT_EQ(verdict["line"], line->first);
        EXPECT_EQ(verdict["verdict"], "confirmed");
        ++line;
    }

    VelkRun seedless = run_velk({"reproduce", made.results_path(), "--sample-seed", "7"});
    EXPECT_EQ(seedless.exit_status, 1);
    // The whole of the error output is compared, so the refusal must be this one message and
    // nothing else.
    EXPECT_EQ(seedless.err,
              "velk: --sample-seed picks the lines of --sample K: give --sample too.\n");
}

}  // namespace
}  // namespace velk::testing
