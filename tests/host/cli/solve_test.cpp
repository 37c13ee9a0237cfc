// velk solve end to end: the forms a challenge comes in, the statuses a
// solve ends with, and the output conventions.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>

#include "host/campaigns/generate.h"
#include "host/compressed_text.h"
#include "host/formats/challenge_json.h"
#include "host/formats/dimacs_writer.h"
#include "host/formats/seed_text.h"
#include "host/formats/solution_text.h"
#include "host/formats/track_text.h"
#include "host/run_velk.h"

namespace velk::testing {
namespace {

using nlohmann::json;

constexpr char kTrack[] = "num_variables=20,clause_ratio_permille=4267";
// Seed 6 of kTrack is solved within 56000 fuel; seed 7 needs more.
constexpr char kSolvedSeed[] = "0600000000000000000000000000000000000000000000000000000000000000";
constexpr char kAmpleFuelText[] = "1000000000000";

host::ChallengeValue generated(const char *seed_hex) {
    return host::generate_challenge(host::parse_seed_hex(seed_hex), host::parse_track(kTrack));
}

std::string dimacs_text(const host::ChallengeValue &challenge) {
    std::ostringstream out;
    host::write_dimacs(out, challenge);
    return out.str();
}

// The outcome of a --json solve without the times and the process's
// memory, which vary.
json deterministic_part(const VelkRun &run) {
    json outcome = json::parse(run.out);
    for (const char *varying :
         {"wall_seconds", "cpu_seconds", "read_seconds", "call_seconds", "peak_rss_bytes"})
        outcome.erase(varying);
    // Where the challenge came from differs from form to form.
    outcome.erase("input");
    outcome.erase("input_sha256");
    return outcome;
}

// Every form of one challenge must reach the module as the same challenge:
// the same reports, fuel, signature and memory figures, bit for bit.
TEST(VelkSolve, EveryFormOfAChallengeSolvesAlike) {
    ScratchDirectory scratch;
    host::ChallengeValue challenge = generated(kSolvedSeed);
    std::string dimacs = dimacs_text(challenge);
    // The same clauses, without the seed line: the seed must come from --seed.
    std::string unseeded = dimacs.substr(dimacs.find('\n') + 1);
    // What velk generate writes, to a file and to standard output.
    std::string generated_cnf = scratch.file("generated.cnf");
    ASSERT_EQ(run_velk({"generate", "--seed", kSolvedSeed, "--track", kTrack, "--format", "dimacs",
                        "--output", generated_cnf})
                  .exit_status,
              0);
    EXPECT_EQ(read_text_file(generated_cnf), dimacs);
    VelkRun generated_json = run_velk({"generate", "--seed", kSolvedSeed, "--track", kTrack});
    ASSERT_EQ(generated_json.exit_status, 0) << generated_json.err;

    VelkRun generated_run = run_velk(
        {"solve", "--seed", kSolvedSeed, "--track", kTrack, "--fuel", kAmpleFuelText, "--json"});
    ASSERT_EQ(generated_run.exit_status, 10) << generated_run.err;
    json expected = deterministic_part(generated_run);
    EXPECT_EQ(expected["status"], "satisfied");

    struct Form {
        const char *name;
        std::vector<std::string> args;
        std::string standard_input;
    };
    std::vector<Form> forms = {
        {"velk generate --format dimacs", {generated_cnf}, ""},
        {"velk generate, JSON, on standard input", {"-"}, generated_json.out},
        {"DIMACS with its seed line", {scratch.write("a.cnf", dimacs)}, ""},
        // The names say nothing: content decides.
        {"gzip", {scratch.write("b.txt", gzip_text(dimacs))}, ""},
        {"gzip members one after another, then zero padding",
         {scratch.write("b2.gz", gzip_text(dimacs.substr(0, 100)) + gzip_text(dimacs.substr(100)) +
                                     std::string(1000, '\0'))},
         ""},
        {"bzip2", {scratch.write("b3.cnf", bzip2_text(dimacs))}, ""},
        {"bzip2 streams one after another",
         {scratch.write("b4.bz2",
                        bzip2_text(dimacs.substr(0, 100)) + bzip2_text(dimacs.substr(100)))},
         ""},
        {"xz", {scratch.write("c.json", xz_text(dimacs))}, ""},
        {"xz streams one after another",
         {scratch.write("c2.xz", xz_text(dimacs.substr(0, 100)) + xz_text(dimacs.substr(100)))},
         ""},
        {"lzma", {scratch.write("c3.lzma", xz_text(dimacs, true))}, ""},
        {"a comment that begins 'c seed' but holds no seed",
         {scratch.write("d2.cnf", "c seed 12345\n" + unseeded), "--seed", kSolvedSeed},
         ""},
        {"DIMACS seeded by --seed", {scratch.write("d.cnf", unseeded), "--seed", kSolvedSeed}, ""},
        {"JSON", {scratch.write("e.cnf", host::challenge_json(challenge))}, ""},
        {"--challenge", {"--challenge", scratch.file("a.cnf")}, ""},
        {"standard input", {"-"}, gzip_text(dimacs)},
    };
    for (const Form &form : forms) {
        std::vector<std::string> args = {"solve", "--fuel", kAmpleFuelText, "--json"};
        args.insert(args.end(), form.args.begin(), form.args.end());
        VelkRun run = run_velk(args, {.standard_input = form.standard_input});
        ASSERT_EQ(run.exit_status, 10) << form.name << ": " << run.err;
        EXPECT_EQ(deterministic_part(run), expected) << form.name;
    }

    // Without a seed line or --seed the seed is 32 zero bytes, another
    // challenge for the solver: the signature differs.
    VelkRun zero =
        run_velk({"solve", scratch.write("f.cnf", unseeded), "--fuel", kAmpleFuelText, "--json"});
    ASSERT_TRUE(zero.exit_status == 0 || zero.exit_status == 10) << zero.err;
    EXPECT_NE(deterministic_part(zero)["runtime_signature"], expected["runtime_signature"]);
}

TEST(VelkSolve, SatisfiedPrintsValueLinesAndExitsTen) {
    ScratchDirectory scratch;
    host::ChallengeValue challenge = generated(kSolvedSeed);
    std::string solution = scratch.file("solution.txt");
    VelkRun run = run_velk({"solve", "--seed", kSolvedSeed, "--track", kTrack, "--fuel",
                            kAmpleFuelText, "--solution", solution});
    ASSERT_EQ(run.exit_status, 10) << run.err;

    std::vector<std::string> out = lines(run.out);
    std::vector<uint8_t> values(challenge.num_variables, 2);
    bool status_seen = false, ended = false;
    for (const std::string &line : out) {
        ASSERT_FALSE(line.empty());
        EXPECT_LE(line.size(), 80u) << line;
        if (line[0] == 'c') continue;
        if (line[0] == 's') {
            EXPECT_EQ(line, "s SATISFIABLE");
            status_seen = true;
            continue;
        }
        ASSERT_EQ(line.substr(0, 2), "v ") << line;
        ASSERT_TRUE(status_seen) << "the value lines come after the status line";
        std::istringstream words(line.substr(2));
        for (long long literal; words >> literal;) {
            ASSERT_FALSE(ended) << "nothing follows the final 0";
            if (literal == 0) {
                ended = true;
                continue;
            }
            uint64_t variable = static_cast<uint64_t>(literal < 0 ? -literal : literal);
            ASSERT_LE(variable, challenge.num_variables);
            EXPECT_EQ(values[variable - 1], 2) << "variable " << variable << " given twice";
            values[variable - 1] = literal > 0;
        }
    }
    ASSERT_TRUE(ended);
    for (uint8_t value : values) ASSERT_NE(value, 2) << "every variable has a value";
    EXPECT_TRUE(host::satisfies(challenge, values));
    // The Solution file holds the same assignment.
    EXPECT_EQ(host::parse_solution_text(read_text_file(solution), solution), values);
    EXPECT_NE(run.out.find("c fuel used"), std::string::npos);
    EXPECT_NE(run.out.find("c runtime signature"), std::string::npos);
    EXPECT_NE(run.out.find("c peak memory"), std::string::npos);
}

// Whatever does not end satisfied is "s UNKNOWN", never 20: exit status 0
// when the search ended without an answer, the module error's status when
// the module failed.
TEST(VelkSolve, UnsatisfiedEndingsAreUnknownWithTheirExitStatus) {
    ScratchDirectory scratch;
    struct Case {
        const char *name;
        std::string dimacs;
        const char *status;
        int exit_status;
        const char *detail;
    };
    std::vector<Case> cases = {
        // An empty clause: the solver stops at the contradiction.
        {"contradiction", "p cnf 2 2\n1 2 0\n0\n", "unknown", 0, nullptr},
        // No clauses: the module fails inside and returns its error.
        {"module error", "p cnf 3 0\n", "error", 3, "Panic occurred calling solve_challenge"},
    };
    for (const Case &c : cases) {
        std::string file = scratch.write("challenge.cnf", c.dimacs);
        VelkRun text = run_velk({"solve", file, "--fuel", kAmpleFuelText});
        EXPECT_EQ(text.exit_status, c.exit_status) << c.name << ": " << text.err;
        EXPECT_NE(text.out.find("\ns UNKNOWN\n"), std::string::npos) << c.name << ": " << text.out;
        EXPECT_EQ(text.out.find("\nv "), std::string::npos) << c.name;

        VelkRun run = run_velk({"solve", file, "--fuel", kAmpleFuelText, "--json"});
        EXPECT_EQ(run.exit_status, c.exit_status) << c.name;
        json outcome = json::parse(run.out);
        EXPECT_EQ(outcome["status"], c.status) << c.name;
        if (c.detail) EXPECT_EQ(outcome["error"], c.detail) << c.name;
        // The report the solver made at once is kept whatever followed.
        EXPECT_EQ(outcome["reports"].size(), 1u) << c.name;
    }
}

// Running out of fuel ends the module's process by design; the tool reports
// it with the signature the module printed, and exits with status 4.
TEST(VelkSolve, TinyFuelBudgetReportsExhaustionWithThePrintedSignature) {
    VelkRun run =
        run_velk({"solve", "--seed", kSolvedSeed, "--track", kTrack, "--fuel", "100", "--json"});
    ASSERT_EQ(run.exit_status, 4) << run.err;
    json outcome = json::parse(run.out);
    EXPECT_EQ(outcome["status"], "fuel_exhausted");
    ASSERT_TRUE(outcome["signature"].is_number_unsigned());
    // The printed signature is the global's value when the process ended.
    EXPECT_EQ(outcome["signature"], outcome["runtime_signature"]);
    EXPECT_LT(outcome["fuel_remaining"].get<int64_t>(), 0);
    EXPECT_GT(outcome["fuel_used"].get<int64_t>(), 100);

    VelkRun text = run_velk({"solve", "--seed", kSolvedSeed, "--track", kTrack, "--fuel", "100"});
    EXPECT_EQ(text.exit_status, 4);
    EXPECT_NE(text.out.find("c status             fuel_exhausted\n"), std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("c printed signature  " + outcome["signature"].dump() + "\n"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("\ns UNKNOWN\n"), std::string::npos);
    // The fuel is committed when the search returns, so a budget never cut
    // a search short: the output says what does.
    const std::string note =
        "c note               --fuel does not shorten the search; --timeout "
        "SECONDS does\n";
    EXPECT_NE(text.out.find(note), std::string::npos) << text.out;
    VelkRun timed = run_velk(
        {"solve", "--seed", kSolvedSeed, "--track", kTrack, "--fuel", "100", "--timeout", "60"});
    EXPECT_EQ(timed.exit_status, 4);
    EXPECT_EQ(timed.out.find("c note"), std::string::npos) << timed.out;
}

// The reported fuel_used is the exact budget the whole call needs: as the
// budget it completes with nothing left, and one unit less ends the process
// with status 87. Releasing an error object is module code too, so this
// holds for a call that returns an error as for one that solves.
TEST(VelkSolve, ReportedFuelUsedIsTheBudgetThatLetsTheCallComplete) {
    ScratchDirectory scratch;
    struct Case {
        const char *name;
        std::string challenge;
        const char *status;
    };
    const Case cases[] = {
        {"satisfied", scratch.write("small.cnf", "p cnf 3 2\n1 -2 0\n2 3 0\n"), "satisfied"},
        {"module error", scratch.write("empty.cnf", "p cnf 3 0\n"), "error"},
    };
    for (const Case &c : cases) {
        json ample =
            json::parse(run_velk({"solve", c.challenge, "--fuel", kAmpleFuelText, "--json"}).out);
        ASSERT_EQ(ample["status"], c.status) << c.name;
        std::string used = ample["fuel_used"].dump();

        json exact = json::parse(run_velk({"solve", c.challenge, "--fuel", used, "--json"}).out);
        EXPECT_EQ(exact["status"], c.status) << c.name;
        EXPECT_EQ(exact["fuel_remaining"], 0) << c.name;
        EXPECT_EQ(exact["fuel_used"], ample["fuel_used"]) << c.name;

        std::string less = std::to_string(ample["fuel_used"].get<int64_t>() - 1);
        json short_of = json::parse(run_velk({"solve", c.challenge, "--fuel", less, "--json"}).out);
        EXPECT_EQ(short_of["status"], "fuel_exhausted") << c.name;
    }
}

TEST(VelkSolve, CrashingModuleReportsSignalSigsegv) {
    VelkRun run =
        run_velk({"solve", "--track", kTrack, "--module", VELK_CRASHING_MODULE, "--json"});
    ASSERT_EQ(run.exit_status, 6) << run.err;
    json outcome = json::parse(run.out);
    EXPECT_EQ(outcome["status"], "signal");
    EXPECT_EQ(outcome["signal"], "SIGSEGV");
    EXPECT_TRUE(outcome["fuel_remaining"].is_null()) << "nothing is known after a crash";

    VelkRun text = run_velk({"solve", "--track", kTrack, "--module", VELK_CRASHING_MODULE});
    EXPECT_EQ(text.exit_status, 6);
    EXPECT_NE(text.out.find("c signal             SIGSEGV\n"), std::string::npos) << text.out;
}

TEST(VelkSolve, TimeoutKillsTheSolve) {
    // Tens of millions of flips on an instance that is not solved: seconds
    // of search, ended after a fraction of one.
    auto start = std::chrono::steady_clock::now();
    VelkRun run = run_velk({"solve", "--track", "num_variables=2000,clause_ratio_permille=4800",
                            "--fuel", kAmpleFuelText, "--timeout", "0.3", "--json"});
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(run.exit_status, 5) << run.err;
    json outcome = json::parse(run.out);
    EXPECT_EQ(outcome["status"], "timeout");
    EXPECT_GE(outcome["wall_seconds"].get<double>(), 0.3);
    EXPECT_LT(seconds, 5.0);
}

// The limits a solve ran under are part of what reproduces it: recorded in
// the "c" lines and the JSON form, null when not given.
TEST(VelkSolve, TheTimeAndCpuLimitsGivenAreRecorded) {
    std::vector<std::string> solve = {"solve", "--seed", kSolvedSeed,   "--track",
                                      kTrack,  "--fuel", kAmpleFuelText};
    std::vector<std::string> limited = solve;
    limited.insert(limited.end(), {"--timeout", "60", "--cpu-limit", "30"});
    VelkRun text = run_velk(limited);
    EXPECT_NE(text.out.find("\nc time limit         60.000000 s\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("\nc cpu limit          30.000000 s\n"), std::string::npos) << text.out;
    limited.push_back("--json");
    json with = json::parse(run_velk(limited).out);
    EXPECT_EQ(with["timeout"], 60.0);
    EXPECT_EQ(with["cpu_limit"], 30.0);
    solve.push_back("--json");
    json without = json::parse(run_velk(solve).out);
    EXPECT_TRUE(without["timeout"].is_null() && without["cpu_limit"].is_null()) << without.dump(2);
}

}  // namespace
}  // namespace velk::testing
