// velk batch --solver-command end to end: an external solver's campaign
// beside the module's, its answers checked, its mistakes counted, its
// refusals made before any run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>

#include "host/run_velk.h"

namespace velk::testing {
namespace {

using nlohmann::json;

// Commands are built as this folder, a slash, a script name and the template's placeholders. It is
// a std::string so that + joins the text. Several checks expect velk to report the path exactly as
// it is spelled here.
const std::string kFakes = VELK_FAKE_SOLVERS;

// The instance (1 -2) (2 3), which the fake solvers answer about.
constexpr char kFixture[] = "p cnf 3 2\n1 -2 0\n2 3 0\n";

// Tallies the result lines of a run by their "status". A status that never occurs gets no entry,
// so comparing the whole map also rules out every other status: four wrong answers give exactly
// {"wrong": 4}. A line that is not JSON makes the parse throw, which fails the test.
std::map<std::string, uint64_t> statuses(const VelkRun &run) {
    std::map<std::string, uint64_t> counts;
    for (const std::string &line : lines(run.out)) ++counts[json::parse(line)["status"]];
    return counts;
}

// Runs the same instance through a program whose model holds, one whose model does not, and the
// first again under a quoted path. The verdict must come from checking the model against the
// clauses, since both programs claim an answer.
TEST(VelkSolverCommand, EachPairRunsTheProgramAndItsModelIsChecked) {
    ScratchDirectory scratch;
    std::string instance = scratch.write("fixture.cnf", kFixture);
    // The range includes both ends, so 3..5 makes three pairs. With two jobs the pairs may finish
    // in either order, so the checks on the first line use only fields that are the same for all
    // three seeds.
    VelkRun right = run_velk({"batch", "--solver-command", kFakes + "/right_model.sh {file} {seed}",
                              instance, "--seeds", "3..5", "--jobs", "2"});
    ASSERT_EQ(right.exit_status, 0) << right.err;
    std::vector<std::string> results = lines(right.out);
    // Asserted, not just expected, because results[0] is read next and would be out of bounds on
    // an empty vector.
    ASSERT_EQ(results.size(), 3u) << right.out;
    json line = json::parse(results[0]);
    EXPECT_EQ(line["status"], "satisfied");
    EXPECT_EQ(line["model"], "satisfies");
    EXPECT_EQ(line["instance"], instance);
    // The command is recorded as the template, with its placeholders unfilled, while the program
    // field holds only its first word.
    EXPECT_EQ(line["solver_command"], kFakes + "/right_model.sh {file} {seed}");
    EXPECT_EQ(line["solver_program"], kFakes + "/right_model.sh");
    EXPECT_EQ(line["solver_sha256"].get<std::string>().size(), 64u);
    // These fields belong to module runs. An absent key passes too, because operator[] on a
    // non-const json object adds the key with a null value.
    EXPECT_TRUE(line["module"].is_null() && line["fuel_used"].is_null() &&
                line["max_flips"].is_null() && line["reports_sha256"].is_null());
    EXPECT_TRUE(line["wall_seconds"].is_number() && line["cpu_seconds"].is_number() &&
                line["peak_rss_bytes"].is_number_unsigned());

    // A wrong model is a result of the campaign and not a failure of it, so velk still exits 0.
    // Seeds 0..3 give the four lines counted below.
    VelkRun wrong = run_velk({"batch", "--solver-command", kFakes + "/wrong_model.sh {file}",
                              instance, "--seeds", "0..3"});
    ASSERT_EQ(wrong.exit_status, 0) << wrong.err;
    EXPECT_EQ(statuses(wrong), (std::map<std::string, uint64_t>{{"wrong", 4}}));
    EXPECT_EQ(json::parse(lines(wrong.out)[0])["model"], "fails");
    // Counted apart in the summary, and never as solved.
    EXPECT_NE(wrong.err.find("satisfied       0 (0.0%)"), std::string::npos) << wrong.err;
    EXPECT_NE(wrong.err.find("wrong           4"), std::string::npos) << wrong.err;

    // The campaign line quotes a command that quotes words itself (as a
    // profile's program path is) in the other quotes.
    std::string quoting = "'" + kFakes + "/right_model.sh' {file}";
    VelkRun quoted = run_velk({"batch", "--solver-command", quoting, instance, "--seeds", "0"});
    ASSERT_EQ(quoted.exit_status, 0) << quoted.err;
    EXPECT_NE(quoted.err.find(", solver command \"" + quoting + "\"\n"), std::string::npos)
        << quoted.err;
}

// --tries with an external solver: each try a new run with the pair's
// next seed (a range apart, as for the module), until one is satisfied;
// flips and times are the tries' together, the last try's flips apart.
TEST(VelkSolverCommand, TriesAreNewRunsWithTheNextSeeds) {
    ScratchDirectory scratch;
    std::string instance = scratch.write("fixture.cnf", kFixture);
    // Answers as probSAT prints, only when handed seed 4, with flips
    // 1000 * seed + 7.
    setenv("FAKE_STYLE", "probsat", 1);
    setenv("FAKE_SEED", "4", 1);
    // The flips are read through the pattern's one capture group; the doubled backslashes reach
    // velk as \s. The range holds two seeds, so each further try moves a pair's seed on by two.
    VelkRun run = run_velk({"batch", "--solver-command", kFakes + "/imitates.sh {file} {seed}",
                            "--solver-flips", "^c numFlips\\s*:\\s*([0-9]+)", instance, "--seeds",
                            "0..1", "--tries", "3", "--timeout", "60"});
    // Cleared before the first assertion: a failing ASSERT returns from the test at once, and the
    // variables would then stay set for later tests in this process.
    unsetenv("FAKE_STYLE");
    unsetenv("FAKE_SEED");
    ASSERT_EQ(run.exit_status, 0) << run.err;
    // Keyed by the pair's own seed number, so the order in which the pairs finished does not
    // matter.
    std::map<uint64_t, json> by_seed;
    for (const std::string &line : lines(run.out))
        by_seed[json::parse(line)["seed_number"].get<uint64_t>()] = json::parse(line);
    // Both pairs must be present before they are looked up, since operator[] on the map would
    // quietly create a null entry for a missing one.
    ASSERT_EQ(by_seed.size(), 2u) << run.out;
    // Pair 0 tries seeds 0, 2, 4; pair 1 seeds 1, 3, 5.
    const json &solved = by_seed[0];
    EXPECT_EQ(solved["status"], "satisfied") << solved;
    EXPECT_EQ(solved["tries"], 3);
    EXPECT_EQ(solved["max_tries"], 3);
    // The seed of the try that ended the pair, while seed_number stays at the pair's first seed,
    // 0.
    EXPECT_EQ(solved["solver_seed"], 4);
    // The same seed 4 as 32 bytes in hex, lowest byte first: 04, then zeros.
    EXPECT_EQ(solved["last_seed"],
              "0400000000000000000000000000000000000000000000000000000000000000");
    // Seeds 0, 2 and 4 give 7, 2007 and 4007 flips, 6021 together; only the last 4007 belong to
    // the successful try.
    EXPECT_EQ(solved["flips"], 7 + 2007 + 4007);
    EXPECT_EQ(solved["last_try_flips"], 4007);
    // Seeds 1, 3 and 5 never reach the 4 that the fake answers to, so all three tries are used up
    // and the pair stays unknown with 9021 flips.
    const json &unsolved = by_seed[1];
    EXPECT_EQ(unsolved["status"], "unknown") << unsolved;
    EXPECT_EQ(unsolved["tries"], 3);
    EXPECT_EQ(unsolved["flips"], 1007 + 3007 + 5007);
    EXPECT_EQ(unsolved["last_try_flips"], 5007);
    EXPECT_GT(unsolved["wall_seconds"].get<double>(), 0);
}

// The CPU limit is the pair's, as the time limit is: each try gets what
// the earlier ones left, and no try starts once it is spent.
TEST(VelkSolverCommand, TriesShareThePairsCpuLimit) {
    ScratchDirectory scratch;
    std::string instance = scratch.write("fixture.cnf", kFixture);
    // Ten tries and a 60 s time limit are both far more than the run needs, which leaves the 0.6 s
    // of CPU time as the limit that stops it.
    VelkRun run =
        run_velk({"batch", "--solver-command", kFakes + "/burns_then_unknown.py {file}", instance,
                  "--seeds", "0..0", "--tries", "10", "--cpu-limit", "0.6", "--timeout", "60"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    json line = json::parse(lines(run.out).at(0));
    // Each try spends 0.25 s: the third gets what is left, and is ended.
    EXPECT_LE(line["tries"].get<uint64_t>(), 3u) << line.dump();
    // Two full tries use 0.5 s and leave about 0.1 s for the third. The bound of 1.2 s allows for
    // some overshoot, yet still catches a limit granted afresh to each try, where ten tries would
    // use about 2.5 s.
    EXPECT_LT(line["cpu_seconds"].get<double>(), 1.2) << line.dump();
    // A "timeout" status does not say by itself which limit was reached; limit_met does. Other
    // final statuses are accepted here without a further check.
    if (line["status"] == "timeout") EXPECT_EQ(line["limit_met"], "cpu") << line.dump();
}

// Each case adds its arguments to one valid batch command line and compares the whole error text,
// final newline included. The empty standard output shows that no result line was written.
TEST(VelkSolverCommand, BadCommandsAreRefusedBeforeAnyRun) {
    ScratchDirectory scratch;
    std::string instance = scratch.write("fixture.cnf", kFixture);
    std::string fake = kFakes + "/right_model.sh";
    struct Case {
        std::vector<std::string> args;
        int exit_status;
        std::string message;
    };
    // Exit status 1 goes with a command line that cannot be accepted as written, and 2 with a
    // solver program that cannot be found or executed. A change to the wording of a message must
    // be made here as well.
    const Case cases[] = {
        {{"--solver-command", fake},
         1,
         "velk: the solver command '" + fake +
             "' does not name the instance: put {file} where the solver takes its file, or "
             "{stdin} to hand it over on standard input.\n"},
        // A command that quotes words itself is quoted in the other quotes.
        {{"--solver-command", "sh -c 'cat {file}'"},
         1,
         "velk: the solver command \"sh -c 'cat {file}'\" holds {file} inside the word 'cat "
         "{file}', where a file's name could be read as code or as part of an option; give "
         "{file} as a word of its own, and a shell its argument: sh -c '... \"$1\"' sh {file}.\n"},
        {{"--solver-command", "no-such-solver-anywhere {file}"},
         2,
         "velk: the solver program no-such-solver-anywhere is not found in any folder of PATH.\n"},
        {{"--solver-command", scratch.file("missing") + " {file}"},
         2,
         "velk: the solver program " + scratch.file("missing") + " is not an executable file.\n"},
        {{"--solver-command", fake + " {file}", "--fuel", "100"},
         1,
         "velk: --fuel is for a module's solves, not for an external solver's program.\n"},
        {{"--solver-command", fake + " {file}", "--max-flips", "100"},
         1,
         "velk: --max-flips needs a command that takes it: put {flips} in it.\n"},
        {{"--max-flips", "100"},
         1,
         "velk: --max-flips is for an external solver: name it with --solver NAME or "
         "--solver-command TEMPLATE.\n"},
        {{"--solver-command", fake + " {file}", "--track",
          "num_variables=5,clause_ratio_permille=1000"},
         1,
         "velk: --solver-command runs its program on instance files, and a --track challenge "
         "has none: write the challenges with velk generate --format dimacs.\n"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = {"batch", instance, "--seeds", "0..1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        VelkRun run = run_velk(args);
        EXPECT_EQ(run.exit_status, c.exit_status) << c.message;
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(run.out, "");
    }
}

// Resuming is allowed only with the command that began the results file. The same command fills in
// the missing pairs; another command, or the module, is refused with a message naming the field
// that differs.
TEST(VelkSolverCommand, AResumedCampaignIsOneSolversAlone) {
    ScratchDirectory scratch;
    std::string instance = scratch.write("fixture.cnf", kFixture);
    std::string results = scratch.file("results.jsonl");
    std::string command = kFakes + "/unsatisfiable.sh {file}";
    VelkRun first = run_velk(
        {"batch", "--solver-command", command, instance, "--seeds", "0..1", "--resume", results});
    ASSERT_EQ(first.exit_status, 0) << first.err;
    // Seeds 0 and 1 are already in the file, so only 2 and 3 are run. The file then holds four
    // lines; running the first two again would make it six.
    VelkRun more = run_velk(
        {"batch", "--solver-command", command, instance, "--seeds", "0..3", "--resume", results});
    ASSERT_EQ(more.exit_status, 0) << more.err;
    EXPECT_NE(more.err.find("2 results already in"), std::string::npos) << more.err;
    EXPECT_EQ(lines(read_text_file(results)).size(), 4u);
    for (const std::string &line : lines(read_text_file(results)))
        EXPECT_EQ(json::parse(line)["status"], "unsatisfiable");

    VelkRun other = run_velk({"batch", "--solver-command", kFakes + "/unknown.sh {file}", instance,
                              "--seeds", "0..3", "--resume", results});
    EXPECT_EQ(other.exit_status, 1);
    EXPECT_NE(other.err.find("is of another campaign: its solver_command is " + command + ", not " +
                             kFakes +
                             "/unknown.sh {file}: resume with the same "
                             "--solver-command"),
              std::string::npos)
        << other.err;
    // Without --solver-command the campaign is the module's. The lines in the file have no module,
    // which the message words as "none".
    VelkRun module = run_velk({"batch", instance, "--seeds", "0..3", "--resume", results});
    EXPECT_EQ(module.exit_status, 1);
    EXPECT_NE(module.err.find("is of another campaign: its module is none, not "),
              std::string::npos)
        << module.err;
}

// Puts three campaigns over the same five seeds into one file, then checks that summarize, compare
// and report keep them apart. The comparisons pass that file as both sides and pick each side's
// lines with --a-solver and --b-solver.
TEST(VelkSolverCommand, OneFileOfTheModuleAndSolversComparesThemSideBySide) {
    ScratchDirectory scratch;
    std::string instance = scratch.write("fixture.cnf", kFixture);
    std::string all;
    // The empty list runs the module itself. The first element has its type spelled out because
    // the loop deduces the list's element type from it; the inner braces alone would give it
    // nothing to deduce from.
    for (std::vector<std::string> runner :
         {std::vector<std::string>{},
          {"--solver-command", kFakes + "/right_model.sh {file}"},
          {"--solver-command", kFakes + "/wrong_model.sh {file}"}}) {
        std::vector<std::string> args = {"batch", instance, "--seeds", "0..4"};
        args.insert(args.end(), runner.begin(), runner.end());
        VelkRun run = run_velk(args);
        ASSERT_EQ(run.exit_status, 0) << run.err;
        all += run.out;
    }
    std::string campaign = scratch.write("campaign.jsonl", all);

    VelkRun summary = run_velk({"summarize", "--mixed", campaign});
    ASSERT_EQ(summary.exit_status, 0) << summary.err;
    EXPECT_NE(summary.out.find("configuration   solver command '" + kFakes +
                               "/wrong_model.sh {file}' (program "),
              std::string::npos)
        << summary.out;
    EXPECT_NE(summary.out.find("wrong           5"), std::string::npos) << summary.out;

    // With no solver named, neither side can tell which of the three sets of lines is meant, so
    // the comparison is refused and does not mix them.
    VelkRun mixed = run_velk({"compare", campaign, campaign});
    EXPECT_EQ(mixed.exit_status, 1);
    EXPECT_NE(mixed.err.find("holds the lines of several solvers ('sat_maximize.so "),
              std::string::npos)
        << mixed.err;
    VelkRun unnamed = run_velk(
        {"compare", campaign, campaign, "--a-solver", "sat_maximize.so", "--b-solver", "cadical"});
    EXPECT_EQ(unnamed.exit_status, 1);
    EXPECT_NE(unnamed.err.find("--b-solver 'cadical' names none of what ran"), std::string::npos)
        << unnamed.err;

    // The module and the solver are each picked by the file name of what ran, without its folder.
    // The count of 5 solved by both also needs the module to satisfy the small fixture on every
    // seed from 0 to 4.
    VelkRun right = run_velk({"compare", campaign, campaign, "--a-solver", "sat_maximize.so",
                              "--b-solver", "right_model.sh"});
    ASSERT_EQ(right.exit_status, 0) << right.err;
    EXPECT_NE(right.out.find("B                 " + campaign +
                             " (5 pairs)\n"
                             "                  solver command '" +
                             kFakes + "/right_model.sh {file}'"),
              std::string::npos)
        << right.out;
    EXPECT_NE(right.out.find("solved by both    5"), std::string::npos) << right.out;
    EXPECT_NE(right.out.find("wall ratio B/A    median "), std::string::npos) << right.out;
    // An external solver's lines have no fuel figure, so the output must say that this measure is
    // missing.
    EXPECT_NE(right.out.find("lack fuel_used (an external solver has no fuel)"), std::string::npos)
        << right.out;

    // The report says what each configuration ran, a solver by its program.
    std::string page = scratch.file("report.html");
    VelkRun report = run_velk({"report", campaign, "--output", page});
    ASSERT_EQ(report.exit_status, 0) << report.err;
    EXPECT_NE(read_text_file(page).find("solver " + kFakes + "/right_model.sh, command "),
              std::string::npos);

    // A wrong model does not count as solved, so all five pairs go to A alone although B answered
    // each of them.
    VelkRun wrong = run_velk({"compare", campaign, campaign, "--a-solver", "right_model.sh",
                              "--b-solver", "wrong_model.sh"});
    ASSERT_EQ(wrong.exit_status, 0) << wrong.err;
    EXPECT_NE(wrong.out.find("solved by A only  5"), std::string::npos) << wrong.out;
    EXPECT_NE(wrong.out.find("wrong"), std::string::npos) << wrong.out;
}

// Whether process `pid` has ended (gone, or a zombie awaiting its reaper).
bool ended(pid_t pid) {
    std::string stat = read_text_file("/proc/" + std::to_string(pid) + "/stat");
    // The process name stands in parentheses and may itself contain spaces or a closing
    // parenthesis, so the search is for the last one. The state letter follows after one space: in
    // "12 (a) b) Z 1" it is the Z two places on.
    size_t close = stat.rfind(')');
    return stat.empty() || (close != std::string::npos && stat.compare(close + 2, 1, "Z") == 0);
}

TEST(VelkSolverCommand, AnInterruptedCampaignLeavesNothingOfItsRuns) {
    ScratchDirectory scratch;
    std::string instance = scratch.write("fixture.cnf", kFixture);
    // Long enough after the run's start for the fake to have forked and
    // written down its child.
    VelkRun run =
        run_velk({"batch", "--solver-command", kFakes + "/fork_and_hang.sh {file}", instance,
                  "--seeds", "0"},
                 {.interrupt_after = std::chrono::milliseconds(1500), .after_first_child = true});
    // 130 is the shell convention for a process ended by an interrupt: 128 plus SIGINT's number,
    // 2.
    EXPECT_EQ(run.exit_status, 130) << run.err;
    EXPECT_NE(run.err.find("pairs           0 of 1 finished (interrupted)"), std::string::npos)
        << run.err;
    // The fake leaves its child's process id in a file beside the instance, which is how the test
    // can follow a process that velk did not start directly.
    std::string pid_text = read_text_file(instance + ".pid");
    // Checked first because std::stoi throws on empty text, which would hide the reason given
    // here.
    ASSERT_FALSE(pid_text.empty()) << "the fake solver never wrote down its child";
    pid_t left = std::stoi(pid_text);
    // The child may take a moment to disappear after velk has exited, so its state is polled every
    // 10 ms, for about 2 s at most, and the loop stops as soon as it has ended.
    for (int tries = 0; tries < 200 && !ended(left); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(ended(left)) << "process " << left << " outlived the interrupted campaign";
}

// Debian's cadical, where it is installed (scripts/packages.sh lists it
// among the test packages): a real complete solver's answers, read as the
// competition prints them and its model checked.
TEST(VelkSolverCommand, ARealSolverFromDebian) {
    // A missing cadical skips the test and does not fail it, so the suite still passes on machines
    // without the package.
    if (access("/usr/bin/cadical", X_OK) != 0)
        GTEST_SKIP() << "cadical is not installed (apt-get install cadical): no real solver to run";
    ScratchDirectory scratch;
    std::string satisfiable = scratch.write("sat.cnf", kFixture);
    // Both values of variable 1 and of 2 together: no assignment holds.
    std::string unsatisfiable =
        scratch.write("unsat.cnf", "p cnf 2 4\n1 2 0\n-1 2 0\n1 -2 0\n-1 -2 0\n");
    // Two instances with two seeds make four runs. Here {seed} is filled in inside a longer word,
    // while {file} stands as a word of its own, as the command check demands.
    VelkRun run = run_velk({"batch", "--solver-command", "/usr/bin/cadical -q --seed={seed} {file}",
                            satisfiable, unsatisfiable, "--seeds", "0..1"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    std::map<std::string, std::string> by_instance;
    for (const std::string &line : lines(run.out)) {
        json result = json::parse(line);
        // Both seeds write to the same entry, so the map keeps the status of the instance's last
        // line; the model check below covers every line of the satisfiable instance.
        by_instance[result["instance"]] = result["status"];
        if (result["instance"] == satisfiable) EXPECT_EQ(result["model"], "satisfies");
    }
    EXPECT_EQ(by_instance[satisfiable], "satisfied");
    EXPECT_EQ(by_instance[unsatisfiable], "unsatisfiable");
}

}  // namespace
}  // namespace velk::testing
