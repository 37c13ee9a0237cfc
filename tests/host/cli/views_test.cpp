// The views of result lines (summarize, compare, plot, report) judge a claim
// alike: one rule of what is solved, a claim of unsatisfiability that a
// verified model or a known answer contradicts counted wrong, and the same
// selection of instances in all four.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/formats/content_hash.h"
#include "host/run_velk.h"

namespace velk::testing {
namespace {

const std::string kSeed0 = std::string(64, '0');
const std::string kSeed1 = "01" + std::string(62, '0');

// A module that solves x.cnf and not y.cnf, and a solver that answers
// "s UNSATISFIABLE" to everything: x.cnf is satisfiable, so its claim there
// is a lie that only the module's verified model shows.
struct Fixture {
    ScratchDirectory scratch;
    std::string x = scratch.file("set/x.cnf"), y = scratch.file("set/y.cnf");
    std::string x_sha = std::string(64, 'a'), y_sha = std::string(64, 'b');

    std::string line(const std::string &instance, const std::string &sha, const std::string &seed,
                     const std::string &status, bool module) {
        std::string runner =
            module
                ? R"("fuel_used":1000,"module":"m.so","module_sha256":")" + std::string(64, 'c') +
                      "\""
                : R"("solver_command":"liar {file}","solver_program":"/bin/liar","solver_sha256":")" +
                      std::string(64, 'd') + "\"";
        return R"({"set":"set","instance":")" + instance + R"(","instance_sha256":")" + sha +
               R"(","seed":")" + seed + R"(","status":")" + status +
               R"(","wall_seconds":0.5,"cpu_seconds":0.5,"timeout":10,)" + runner + "}\n";
    }

    std::string module_file() {
        return scratch.write("module.jsonl", line(x, x_sha, kSeed0, "satisfied", true) +
                                                 line(x, x_sha, kSeed1, "satisfied", true) +
                                                 line(y, y_sha, kSeed0, "unknown", true) +
                                                 line(y, y_sha, kSeed1, "unknown", true));
    }
    std::string liar_file() {
        return scratch.write("liar.jsonl", line(x, x_sha, kSeed0, "unsatisfiable", false) +
                                               line(x, x_sha, kSeed1, "unsatisfiable", false) +
                                               line(y, y_sha, kSeed0, "unsatisfiable", false) +
                                               line(y, y_sha, kSeed1, "unsatisfiable", false));
    }
};

std::string row_of(const std::string &text, const std::string &label) {
    for (const std::string &line : lines(text))
        if (line.rfind(label, 0) == 0) return line;
    return "";
}

TEST(VelkViews, AnUnsatClaimAVerifiedModelContradictsIsWrongInCompare) {
    Fixture f;
    std::string module = f.module_file(), liar = f.liar_file();
    struct Case {
        std::vector<std::string> extra;
        const char *solved_by_b;
        const char *wrong;
    } cases[] = {
        // x's two claims are wrong; y's two are unchecked, not solved.
        {{}, "solved by B only  0", "wrong answers     A 0, B 2"},
        // Counting unchecked claims, y's count for B.
        {{"--solved", "sat+unsat"}, "solved by B only  2", "wrong answers     A 0, B 2"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = {"compare", module, liar};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        VelkRun run = run_velk(args);
        SCOPED_TRACE(run.out + run.err);
        ASSERT_EQ(run.exit_status, 0);
        EXPECT_EQ(row_of(run.out, "solved by B only"), c.solved_by_b);
        EXPECT_EQ(row_of(run.out, "wrong answers"), c.wrong);
        EXPECT_EQ(row_of(run.out, "solved by both"), "solved by both    0");
        EXPECT_NE(run.err.find("2 claims of unsatisfiability counted wrong: a verified model of "
                               "the same instance contradicts them"),
                  std::string::npos);
        EXPECT_NE(run.err.find("2 claims of unsatisfiability, which velk cannot check"),
                  std::string::npos);
    }
    // The file of claims alone contradicts nothing.
    VelkRun alone = run_velk({"compare", liar, liar});
    EXPECT_EQ(row_of(alone.out, "wrong answers"), "") << alone.out;
}

TEST(VelkViews, ExpectedAnswersTurnClaimsWrongAndSelectInstances) {
    Fixture f;
    std::string module = f.module_file(), liar = f.liar_file();
    // y is known satisfiable by its path, x by its digest (both made wrong).
    std::string expect =
        f.scratch.write("expect.txt", "# known answers\n" + f.y + " sat\n" + f.x_sha + " sat\n");
    VelkRun run = run_velk({"compare", liar, liar, "--expect", expect, "--solved", "sat+unsat"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(row_of(run.out, "wrong answers"), "wrong answers     A 4, B 4") << run.out;
    EXPECT_NE(
        run.err.find("8 claims of unsatisfiability counted wrong: the expected answer is sat"),
        std::string::npos)
        << run.err;

    // y known unsatisfiable: --only sat leaves it out of every figure.
    std::string unsat = f.scratch.write("unsat.txt", f.y + " unsat\n");
    VelkRun only = run_velk({"compare", module, liar, "--expect", unsat, "--only", "sat"});
    ASSERT_EQ(only.exit_status, 0) << only.err;
    EXPECT_EQ(row_of(only.out, "paired"), "paired            2 (in A only 0, in B only 0)");
    EXPECT_NE(row_of(only.out, "PAR-2, wall").find("A 0.500 s, B 20.000 s"), std::string::npos)
        << only.out;

    // --instances and --sets choose alike in every view.
    VelkRun by_glob = run_velk({"summarize", module, "--instances", "x.*"});
    EXPECT_EQ(row_of(by_glob.out, "pairs"), "pairs           2") << by_glob.out << by_glob.err;
    VelkRun by_set = run_velk({"summarize", module, "--sets", "set"});
    EXPECT_EQ(row_of(by_set.out, "pairs"), "pairs           4") << by_set.out << by_set.err;

    struct Refused {
        std::vector<std::string> args;
        std::string message;
    } refused[] = {
        {{"summarize", module, "--instances", "z*"},
         "no result line is left after --instances 'z*'."},
        {{"summarize", module, "--sets", "other"},
         "--sets: no line is of the set 'other'; the sets are 'set'."},
        {{"summarize", module, "--only", "unsat"}, "--only: 'unsat' is no selection"},
        {{"summarize", module, "--solved", "unsat"}, "--solved must be sat"},
        {{"summarize", module, "--expect", f.scratch.write("bad.txt", "x.cnf\n")},
         "bad.txt line 1 reads 'x.cnf': expected an instance's path or SHA-256"},
        {{"summarize", module, "--expect",
          f.scratch.write("twice.txt", "x.cnf sat\nx.cnf unsat\n")},
         "twice.txt line 2 gives x.cnf as unsat, and"},
        // A verified model proves a known-unsat answer wrong.
        {{"summarize", module, "--expect", f.scratch.write("lie.txt", f.x_sha + " unsat\n")},
         "holds a verified model of " + f.x + ", which"},
    };
    for (const Refused &r : refused) {
        VelkRun bad = run_velk(r.args);
        EXPECT_EQ(bad.exit_status, 1) << r.message;
        EXPECT_NE(bad.err.find(r.message), std::string::npos) << bad.err;
    }
}

// An instance file's own comment counts as an expected answer, but only
// while the file is what the campaign read.
TEST(VelkViews, AnInstancesExpectedCommentCountsWhileItsTextIsTheSame) {
    Fixture f;
    std::string text = "c expected: sat\np cnf 1 1\n1 0\n";
    std::string path = f.scratch.write("known.cnf", text);
    std::string sha = host::sha256_hex(text);
    std::string claims = f.scratch.write(
        "claims.jsonl", f.line(path, sha, kSeed0, "unsatisfiable", false) +
                            f.line(path, std::string(64, 'e'), kSeed1, "unsatisfiable", false));
    VelkRun run = run_velk({"summarize", claims});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(row_of(run.out, "wrong"), "wrong           1") << run.out;
    EXPECT_EQ(row_of(run.out, "unsatisfiable"), "unsatisfiable   1") << run.out;
}

// One rule of "solved" reaches every view: the liar's claims on y count
// solved under sat+unsat only, the same in all four.
TEST(VelkViews, TheSolvedRuleReachesEveryView) {
    Fixture f;
    std::string liar = f.liar_file();
    for (const char *rule : {"sat", "sat+unsat"}) {
        SCOPED_TRACE(rule);
        bool counted = std::string(rule) == "sat+unsat";
        VelkRun summary = run_velk({"summarize", liar, "--solved", rule});
        EXPECT_EQ(row_of(summary.out, "solved").substr(0, 20),
                  counted ? "solved          4 (1" : "solved          0 (0")
            << summary.out;

        VelkRun compare = run_velk({"compare", liar, liar, "--solved", rule});
        EXPECT_EQ(row_of(compare.out, "solved by both"),
                  counted ? "solved by both    4" : "solved by both    0");
        EXPECT_NE(compare.out.find(std::string("(--solved ") + rule + ")"), std::string::npos)
            << compare.out;

        VelkRun plot = run_velk({"plot", liar, "--kind", "cactus-wall", "--solved", rule,
                                 "--output", f.scratch.file("cactus.svg")});
        // A build without plotting (the Arm cross build) says the same
        // notes, then draws nothing.
        if (plot.err.find("built without plotting") == std::string::npos)
            EXPECT_EQ(plot.exit_status, 0) << plot.err;
        EXPECT_EQ(plot.err.find("none of its pairs was solved") == std::string::npos, counted)
            << plot.err;

        std::string page = f.scratch.file("report.html");
        VelkRun report = run_velk({"report", liar, "--solved", rule, "--output", page});
        ASSERT_EQ(report.exit_status, 0) << report.err;
        std::string html = read_text_file(page);
        EXPECT_NE(html.find(counted ? "solved <b>4</b> of 4" : "solved <b>0</b> of 4"),
                  std::string::npos);
        EXPECT_NE(html.find(std::string("(--solved ") + rule + ")"), std::string::npos);
    }
}

// The table of all solvers keeps two configurations of one module apart,
// named by what differs.
TEST(VelkViews, TheSolversTableHasARowPerConfiguration) {
    Fixture f;
    std::string module = f.module_file();
    std::string text = read_text_file(module), small;
    for (const std::string &line : lines(text))
        small += line.substr(0, line.size() - 1) + ",\"fuel_budget\":5}\n";
    std::string budget = f.scratch.write("small.jsonl", small);
    VelkRun run = run_velk({"summarize", module, budget, f.liar_file(), "--table"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    std::vector<std::string> rows = lines(run.out);
    ASSERT_EQ(rows.size(), 5u) << run.out;
    EXPECT_EQ(rows[1].substr(0, 37), "set  m.so, budget none      4    2/4*") << run.out;
    EXPECT_EQ(rows[2].substr(0, 37), "set  m.so, budget 5         4    2/4*") << run.out;
    EXPECT_EQ(rows[3].substr(0, 28), "set  liar                   ") << run.out;

    // A CPU limit is part of a configuration too: its own row, and compare
    // names it.
    std::string limited;
    for (const std::string &line : lines(text))
        limited += line.substr(0, line.size() - 1) + ",\"cpu_limit\":2}\n";
    std::string cpu = f.scratch.write("cpu.jsonl", limited);
    VelkRun both = run_velk({"summarize", module, cpu, "--table"});
    ASSERT_EQ(both.exit_status, 0) << both.err;
    EXPECT_NE(both.out.find("set  m.so, CPU limit 2 "), std::string::npos) << both.out;
    VelkRun compare = run_velk({"compare", module, cpu});
    EXPECT_NE(compare.out.find(", timeout 10 s, CPU limit 2 s\n"), std::string::npos)
        << compare.out;
}

// Under a CPU limit the lines record, PAR-2 of CPU time charges an
// unsolved pair twice that limit, in the table and in compare, and PAR-2
// of wall time needs a timeout.
TEST(VelkViews, PenalisedCpuTimeChargesTheCpuLimitTheLinesRecord) {
    Fixture f;
    std::string text = read_text_file(f.module_file()), limited;
    for (const std::string &line : lines(text)) {
        std::string changed = line;
        changed.replace(changed.find("\"timeout\":10"), 12, "\"timeout\":null,\"cpu_limit\":2");
        limited += changed + "\n";
    }
    std::string file = f.scratch.write("limited.jsonl", limited);
    struct Case {
        std::vector<std::string> extra;
        const char *row, *rule;
    } cases[] = {
        // x's two pairs took 0.5 s each, y's two count 2 x 2 s of CPU time.
        {{},
         "set  m.so        4     2/4           -      2.250",
         "PAR-2: an unsolved pair counts 2 x 2 s of CPU time (the CPU limit); none of wall time"},
        {{"--timeout", "10"},
         "set  m.so        4     2/4      10.250      2.250",
         "PAR-2: an unsolved pair counts 2 x 10 s of wall time, 2 x 2 s of CPU time"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = {"summarize", file, "--table"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        VelkRun run = run_velk(args);
        ASSERT_EQ(run.exit_status, 0) << run.err;
        EXPECT_NE(run.out.find(c.row), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(c.rule), std::string::npos) << run.out;
    }
    // Lines that record different CPU limits share none to charge: the
    // table says so, not that there was no limit.
    std::string other = limited;
    for (size_t at = other.find("\"cpu_limit\":2"); at != std::string::npos;
         at = other.find("\"cpu_limit\":2", at))
        other.replace(at, 13, "\"cpu_limit\":3");
    VelkRun mixed =
        run_velk({"summarize", file, f.scratch.write("other.jsonl", other), "--table", "--mixed"});
    ASSERT_EQ(mixed.exit_status, 0) << mixed.err;
    EXPECT_NE(mixed.out.find("PAR-2: none (the lines record different time limits: give "
                             "--timeout SECONDS)"),
              std::string::npos)
        << mixed.out;
    // compare charges alike.
    VelkRun compare = run_velk({"compare", file, file});
    ASSERT_EQ(compare.exit_status, 0) << compare.err;
    EXPECT_EQ(row_of(compare.out, "PAR-2, cpu"),
              "PAR-2, cpu        A 2.250 s, B 2.250 s (an unsolved pair counts 2 x 2 s = 4 s)");
    EXPECT_EQ(row_of(compare.out, "PAR-2, wall").substr(0, 50),
              "PAR-2, wall       none: no time limit of wall time");
}

}  // namespace
}  // namespace velk::testing
