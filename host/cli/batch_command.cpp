// velk batch: a campaign of instances × seeds, several solves at once, one
// result line per pair, and a summary at the end.
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands.h"
#include "host/campaigns/batch.h"
#include "host/campaigns/batch_summary.h"
#include "host/campaigns/instance_set.h"
#include "host/campaigns/result_line.h"
#include "host/campaigns/resume_file.h"
#include "host/formats/content_hash.h"
#include "host/formats/escaped_text.h"
#include "host/formats/hyperparameter_check.h"
#include "host/formats/input_error.h"
#include "host/formats/input_file.h"
#include "host/formats/output_file.h"
#include "host/formats/seed_text.h"
#include "host/run/build_identity.h"
#include "host/run/memory_limit.h"
#include "host/run/solve_defaults.h"
#include "host/run/solve_status.h"
#include "options.h"

namespace velk::cli {

namespace {

// Before the input forms (input_file.h), and after them.
constexpr char kFooterStart[] = R"(
The instances are challenge FILEs (DIMACS CNF,
)";
constexpr char kFooter[] = R"(, or the JSON form), glob patterns (quoted,
expanded by velk), the paths listed in --list files (one a line, '#' starts
a comment line), and --track, whose challenge is generated for each seed.
Every instance is solved with every seed of --seeds; the seed replaces a
file's own. Seed number i stands for the 32-byte little-endian encoding of i
(velk solve --seed i means the same); with --seed-prefix HEX, for the prefix
bytes followed by i little-endian in the bytes that remain.

--shard K/N takes every N-th pair of the campaign (instance by instance,
seed by seed), starting at the K-th: shards 1/N..N/N partition the campaign
exactly, so N machines can each run one and the results be concatenated.
--resume FILE writes the result lines to FILE instead of standard output:
the pairs already in it are skipped and the missing ones appended (a cut
last line is dropped and its pair solved again), so a killed campaign goes
on where it stopped.

--solver-command 'TEMPLATE' runs another solver's program on each pair in
place of the module: the template is split into words as a shell splits
them, with nothing expanded ($, *, ~, |, > are plain text; quote as in the
shell), {file} stands for the instance file as named (required) and {seed}
for the seed number; the program is started without a shell, in a process
group of its own that ends with the run, under --timeout, --cpu-limit and
--memory-limit (its resident memory). Its output is read as the
competition's: an 's' line and 'v' lines, or exit status 10 or 20 alone. Every model claimed is
checked against the instance: one that fails a clause (or a claim that
contradicts itself) is status 'wrong'; a claim of unsatisfiability is
'unsatisfiable', which velk cannot check; no status line is 'unknown'.
Output past 64 MiB is cut and the run ended. The lines carry the command,
the program's SHA-256, CPU time and peak memory; fuel and the module's
figures are null. {stdin} (a word of its own) hands the file over on
standard input, {flips} is --max-flips N. --solver NAME runs a solver by
its profile (yalsat, probsat, walksat, cadical, minisat, picosat,
cryptominisat; --solver-profiles FILE adds more): its command line, its
seeds (probsat and walksat get seed number + 1: their generator takes 0
and 1 for one seed), its flips and its own status words. --tries N
restarts an external solver too, each try a new run with the next seed.

Standard output: one JSON line per pair as it finishes (set, instance or
track, instance_sha256, seed_number, seed, status, fuel_used, fuel_budget,
max_flips, runtime_signature, the memory figures, num_reports,
reports_sha256, wall_seconds, memory_limit, module, module_sha256, velk, and error,
signature or signal where they apply), or with --format csv a header and one
row per pair. Standard error: a progress line when it is a terminal, else a
progress line every --progress seconds; a summary at the end. Ctrl-C (or
SIGTERM, SIGHUP, SIGPIPE) ends the running solves and every process they
started and still prints the summary (exit status 128 + N: 130 for Ctrl-C).

Examples:
  velk batch --track num_variables=500,clause_ratio_permille=4267 --seeds 0..99 --fuel 1000000000 > results.jsonl
  velk batch 'uf50/*.cnf' --seeds 0..9 --fuel 1000000000 --resume uf50.jsonl
  velk batch --list instances.txt --seeds 0..4 --shard 3/8 --jobs 16 > shard3.jsonl
  velk batch 'uf50/*.cnf' --seeds 0..9 --timeout 60 --solver-command 'cadical -q --seed={seed} {file}' > cadical.jsonl
  velk summarize shard*.jsonl)";

// More solves at once than any machine has processors for.
constexpr unsigned kMostJobs = 4096;

struct BatchOptions {
    std::vector<std::string> files;
    std::vector<std::string> lists;
    std::optional<std::string> track;
    std::string seeds;
    std::optional<std::string> set;
    std::optional<std::string> seed_prefix;
    std::optional<unsigned> jobs;
    std::string shard = "1/1";
    host::SolveRequest solve;
    // An external solver's command template, run in place of the module.
    // An external solver run in place of the module: --solver,
    // --solver-command and the options that go with them.
    host::ExternalSolverOptions solver;
    // Which options only a module solve takes were given.
    std::vector<std::string> module_options;
    // Tries per pair (restarts); 1 for none.
    uint64_t tries = 1;
    std::string format = "json";
    std::optional<std::string> resume;
    uint64_t input_limit = host::kDefaultInputLimit;
    uint64_t progress_seconds = 60;
};

// Rounds to whole seconds before picking the unit, so 59.6 becomes 60 and prints as 1m00s rather
// than 60s. From an hour up the seconds are dropped: 3725 gives 3725 / 3600 = 1 and 3725 / 60 % 60
// = 2, hence 1h02m.
std::string duration_text(double seconds) {
    if (!std::isfinite(seconds)) return "?";
    long long whole = std::llround(seconds);
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%lldh%02lldm", whole / 3600, whole / 60 % 60);
    else if (whole >= 60)
        std::snprintf(text, sizeof text, "%lldm%02llds", whole / 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%llds", whole);
    return text;
}

// The time left assumes that the average rate since the start holds: 20 of 100 pairs after 10
// seconds make 2.00 pairs/s, and the remaining 80 pairs then take 40s.
std::string progress_text(const host::BatchProgress &progress) {
    double rate =
        progress.elapsed_seconds > 0 ? double(progress.done) / progress.elapsed_seconds : 0;
    // Before the first pair is done the rate is 0; NaN then stands for an unknown time, avoids a
    // division by zero and comes out of duration_text as a question mark.
    double left = rate > 0 ? double(progress.total - progress.done) / rate : NAN;
    char text[160];
    std::snprintf(text, sizeof text, "%llu/%llu done, %llu satisfied, %.2f pairs/s, %s left",
                  (unsigned long long)progress.done, (unsigned long long)progress.total,
                  (unsigned long long)progress.satisfied, rate, duration_text(left).c_str());
    return text;
}

std::vector<host::CampaignInstance> campaign_instances(const BatchOptions &options) {
    std::vector<host::CampaignInstance> instances;
    for (std::string &path : host::expand_instance_paths(options.files, options.lists))
        instances.push_back({path, std::nullopt, options.set.value_or(host::folder_of(path))});
    if (options.track) {
        host::Track track = host::parse_track(*options.track);
        std::string text = host::format_track(track);
        instances.push_back({text, track, options.set.value_or("track " + text)});
    }
    if (instances.empty())
        throw host::InputError(
            "no instances given: name challenge FILEs or patterns, --list FILE, or --track TEXT.");
    return instances;
}

// Standard output, flushed line by line; a failed write fails the batch
// rather than losing results unseen.
void print_line(const std::string &line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    host::flush_standard_output();
}

std::string campaign_text(const BatchOptions &options,
                          const std::vector<host::CampaignInstance> &instances) {
    size_t files = instances.size() - (options.track ? 1 : 0);
    std::string text;
    if (files != 0) text = std::to_string(files) + (files == 1 ? " file" : " files");
    if (options.track) text += (text.empty() ? "track " : " and track ") + instances.back().name;
    return text;
}

// What a resumed line must share with the campaign beyond its settings:
// its pair is one of the campaign's (an instance of it, a seed number of
// --seeds, the seed that number stands for under --seed-prefix), under the
// instance set the campaign gives that instance (the same --set), and for
// an instance file, the digest of the file's text now.
std::function<void(const host::ResultLine &)> resumed_line_check(const host::BatchRequest &request,
                                                                 const std::string &path) {
    struct Known {
        const host::CampaignInstance *instance;
        std::string sha256;  // of a file's text, read when first needed
    };
    auto instances = std::make_shared<std::map<std::string, Known>>();
    for (const host::CampaignInstance &instance : request.instances)
        instances->emplace(host::instance_key(instance), Known{&instance, {}});
    return [instances, &request, path](const host::ResultLine &line) {
        auto refuse = [&](const std::string &what, const std::string &hint) {
            throw host::InputError(line.where + " is of another campaign: " + what +
                                   ": resume with " + hint + ", or name another file than " + path +
                                   ".");
        };
        std::string seed = line.value["seed"].get<std::string>();
        auto number = line.value.find("seed_number");
        if (number != line.value.end()) {
            std::string expected;
            try {
                expected = host::seed_hex(
                    host::seed_for_number(number->get<uint64_t>(), request.seed_prefix));
            } catch (const std::invalid_argument &) {
                // A number that does not fit beside the prefix: a seed of another prefix.
            }
            if (seed != expected)
                refuse("its seed " + seed + " is not seed number " + number->dump() +
                           " of this --seed-prefix",
                       "the same --seed-prefix");
        }
        std::string name = host::result_instance_name(line.value, line.where);
        auto known = instances->find(name);
        if (known == instances->end())
            refuse("its instance " + host::escaped(name) + " is not one of this campaign's",
                   "the same instance files and --track");
        std::optional<uint64_t> seed_number =
            host::seed_number_of(host::parse_seed_hex(seed), request.seed_prefix);
        if (!seed_number || *seed_number < request.range.first || *seed_number > request.range.last)
            refuse("its seed " + seed + " is not one of --seeds " +
                       std::to_string(request.range.first) + ".." +
                       std::to_string(request.range.last),
                   "the same --seeds");
        const host::CampaignInstance &instance = *known->second.instance;
        auto set = line.value.find("set");
        if (set != line.value.end() && *set != instance.set)
            refuse("its set is " +
                       host::escaped(set->is_string() ? set->get<std::string>() : set->dump()) +
                       ", not " + host::escaped(instance.set),
                   "the same --set");
        auto digest = line.value.find("instance_sha256");
        if (instance.track || digest == line.value.end() || !digest->is_string()) return;
        std::string &sha256 = known->second.sha256;
        if (sha256.empty())
            sha256 = host::sha256_hex(host::read_input_file(instance.name, request.input_limit));
        if (digest->get<std::string>() != sha256)
            refuse("its instance_sha256 is " + digest->get<std::string>() + ", and " +
                       host::escaped(instance.name) + " now holds text of SHA-256 " + sha256,
                   "the instance files of its campaign");
    };
}

// The campaign's identity when an external solver runs it; refuses what
// only a module solve takes.
host::CampaignIdentity external_identity(const BatchOptions &options,
                                         const host::BatchRequest &request) {
    if (!options.module_options.empty())
        throw host::InputError(options.module_options.front() +
                               " is for a module's solves, not for an external solver's program.");
    if (options.track)
        throw host::InputError(
            "--solver-command runs its program on instance files, and a --track challenge has "
            "none: write the challenges with velk generate --format dimacs.");
    host::CampaignIdentity identity;
    identity.velk_build = host::velk_build_description();
    identity.memory_limit = request.solve.memory_limit;
    identity.timeout_seconds = request.solve.timeout_seconds;
    identity.cpu_limit_seconds = request.solve.cpu_limit_seconds;
    const host::ExternalSolver &solver = *request.external_solver;
    identity.solver_command = solver.program.command.text;
    identity.solver_program = solver.program.path;
    identity.solver_sha256 = solver.search_sha256;
    identity.solver_files_sha256 = solver.files->other_files_sha256();
    identity.solver_profile = solver.profile;
    if (solver.declared && solver.search_program != solver.program.path)
        identity.solver_binary = solver.search_program;
    // A script velk starts is a wrapper: the SHA-256 is its own, not the
    // solver's that it runs, unless --solver-binary names that one.
    if (!solver.declared) {
        std::FILE *program = std::fopen(solver.program.path.c_str(), "rb");
        char start[2] = {};
        bool script = program != nullptr && std::fread(start, 1, 2, program) == 2 &&
                      start[0] == '#' && start[1] == '!';
        if (program != nullptr) std::fclose(program);
        if (script)
            std::fprintf(stderr,
                         "velk batch: solver_sha256 is the SHA-256 of %s, a script: name the "
                         "solver it runs with --solver-binary PATH to record that one's.\n",
                         host::escaped(solver.program.path).c_str());
    }
    if (request.tries > 1) identity.max_tries = request.tries;
    identity.max_flips = solver.max_flips;
    return identity;
}

// The campaign's identity when the module runs it; the module's solver,
// when velk knows it, goes into the request.
host::CampaignIdentity module_identity(host::BatchRequest &request) {
    host::ModuleIdentity module = host::identify_module(request.solve.module_path);
    // A module that cannot be one is said in one line, before the campaign
    // line; one that fails to load otherwise is found by its first solve.
    host::check_module_header(module.path);
    request.solver = module.solver;
    request.solve.module_copy = module.copy;
    request.flip_counter =
        host::FlipCounter(host::counting_build_path(module.path, module.solver), module.solver);
    for (const host::CampaignInstance &instance : request.instances)
        if (instance.track)
            host::check_track_solve_fits(*instance.track, *request.solve.memory_limit,
                                         module.solver);
    host::CampaignIdentity identity;
    identity.module_path = module.path;
    identity.module_sha256 = module.sha256;
    if (request.flip_counter.available())
        identity.counting_sha256 = request.flip_counter.counting_sha256();
    identity.velk_build = module.velk_build;
    if (module.solver) identity.solver = std::string(module.solver->name());
    identity.fuel = request.solve.fuel;
    identity.memory_limit = request.solve.memory_limit;
    identity.timeout_seconds = request.solve.timeout_seconds;
    identity.cpu_limit_seconds = request.solve.cpu_limit_seconds;
    identity.hyperparameters = request.solve.hyperparameters;
    if (request.tries > 1) identity.max_tries = request.tries;
    return identity;
}

// The campaign the options ask for, checked before anything runs.
host::BatchRequest batch_request(const BatchOptions &options) {
    // A template that cannot name the instance, or a program that is not
    // there, is refused before anything else.
    std::optional<host::ExternalSolver> solver;
    if (options.solver.given()) {
        solver = host::prepare_external_solver(options.solver);
    } else {
        for (const char *name : {"--solver-binary", "--solver-flips", "--max-flips"})
            if ((std::string(name) == "--solver-binary" && options.solver.binary) ||
                (std::string(name) == "--solver-flips" && options.solver.flips_pattern) ||
                (std::string(name) == "--max-flips" && options.solver.max_flips))
                throw host::InputError(std::string(name) +
                                       " is for an external solver: name it with --solver NAME "
                                       "or --solver-command TEMPLATE.");
        if (options.solver.profiles_file)
            throw host::InputError("--solver-profiles adds profiles for --solver NAME: name one.");
    }
    if (options.solve.hyperparameters)
        host::check_hyperparameter_text(*options.solve.hyperparameters);
    if (options.format != "json" && options.format != "csv")
        throw host::InputError("--format must be json or csv, not '" + options.format + "'.");
    if (options.resume && options.format == "csv")
        throw host::InputError(
            "--resume keeps JSON result lines: leave out --format csv (velk summarize --csv "
            "converts them).");
    host::BatchRequest request;
    request.instances = campaign_instances(options);
    request.range = host::parse_seed_range(options.seeds);
    request.shard = host::parse_shard(options.shard);
    if (options.seed_prefix) request.seed_prefix = host::parse_seed_prefix(*options.seed_prefix);
    request.jobs = options.jobs.value_or(host::available_processors());
    request.solve = options.solve;
    request.input_limit = options.input_limit;
    host::apply_solve_defaults(request.solve, {host::kLargestFuelBudget, request.jobs});
    request.external_solver = std::move(solver);
    request.tries = options.tries;
    // Its pairs must be countable and their seeds fit beside the prefix,
    // checked before the campaign line says what runs.
    host::CampaignPlan{request};
    // The last try's seed number must exist, and fit beside the prefix.
    uint64_t last = 0;
    if (__builtin_mul_overflow(request.tries - 1, request.range.size(), &last) ||
        __builtin_add_overflow(last, request.range.last, &last))
        throw host::InputError("--tries " + std::to_string(request.tries) + " with --seeds " +
                               options.seeds + " needs seed numbers beyond 2^64.");
    if (request.tries > 1)
        host::check_range_fits_prefix(host::SeedRange{request.range.first, last},
                                      request.seed_prefix);
    // Every seed the solver is to be handed, the last try's included, is
    // one it takes as a run of its own.
    if (request.external_solver) request.external_solver->solver_seed(last);
    return request;
}

// Where a campaign's words go: its result lines (standard output, or the
// resume file), the line that says what runs, written as soon as the
// campaign is checked and before any solve starts, so that a log cut off
// by a scheduler, or by velk running out of memory, still says what ran,
// and the figures its summary is made of.
class CampaignOutput {
public:
    CampaignOutput(const BatchOptions &options, const host::BatchRequest &request,
                   const host::CampaignIdentity &identity)
        : options_(options), request_(request) {
        if (options.resume) {
            resume_ = std::make_unique<host::ResumeFile>(
                *options.resume, identity, resumed_line_check(request, *options.resume));
            if (resume_->dropped_line() != 0)
                std::fprintf(stderr,
                             "velk batch: %s line %llu was cut short; dropped, its pair is solved "
                             "again.\n",
                             options.resume->c_str(), (unsigned long long)resume_->dropped_line());
            // A resumed campaign's summary covers its whole file: the
            // earlier runs' pairs too.
            figures_ = resume_->earlier_figures();
        }
        if (options.format == "csv") print_line(host::result_csv_header());
        announce();
    }

    // The pairs already done, which the run leaves out.
    std::set<std::string> done() const {
        return resume_ ? resume_->done() : std::set<std::string>{};
    }
    uint64_t earlier_results() const { return resume_ ? resume_->earlier_figures().size() : 0; }
    const std::vector<host::ResultFigures> &figures() const { return figures_; }

    void result(const nlohmann::ordered_json &line) {
        // Results on the same terminal as the progress line: the line is
        // cleared before each result, so that the two never run together.
        if (shared_terminal_) std::fputs("\r\033[K", stderr);
        if (resume_)
            resume_->append(line.dump());
        else
            print_line(options_.format == "csv" ? host::result_csv_row(line) : line.dump());
        figures_.push_back(host::result_figures(line, "seed " + line["seed"].dump()));
    }

private:
    void announce() const {
        std::fprintf(stderr, "velk batch: %s, seeds %s, shard %llu/%llu, %u jobs",
                     campaign_text(options_, request_.instances).c_str(), options_.seeds.c_str(),
                     (unsigned long long)request_.shard.number,
                     (unsigned long long)request_.shard.count, request_.jobs);
        if (resume_)
            std::fprintf(stderr, ", %llu results already in %s",
                         (unsigned long long)resume_->lines_kept(), options_.resume->c_str());
        if (request_.external_solver)
            std::fprintf(
                stderr, ", solver command %s",
                host::quoted_command(request_.external_solver->program.command.text).c_str());
        std::fputc('\n', stderr);
        std::fflush(stderr);
    }

    const BatchOptions &options_;
    const host::BatchRequest &request_;
    std::unique_ptr<host::ResumeFile> resume_;
    std::vector<host::ResultFigures> figures_;
    bool shared_terminal_ = isatty(STDERR_FILENO) != 0 && isatty(STDOUT_FILENO) != 0;
};

// The progress line: rewritten in place on a terminal, else a line every
// --progress seconds (none for 0).
std::function<void(const host::BatchProgress &)> progress_printer(const BatchOptions &options) {
    if (isatty(STDERR_FILENO) != 0)
        return [](const host::BatchProgress &progress) {
            std::fprintf(stderr, "\r\033[K%s", progress_text(progress).c_str());
            std::fflush(stderr);
        };
    if (options.progress_seconds == 0) return {};
    auto last_logged = std::make_shared<double>(0);
    return [&options, last_logged](const host::BatchProgress &progress) {
        if (progress.elapsed_seconds - *last_logged < double(options.progress_seconds)) return;
        *last_logged = progress.elapsed_seconds;
        std::fprintf(stderr, "velk batch: %s\n", progress_text(progress).c_str());
    };
}

ExitStatus run_batch_command(const BatchOptions &options) {
    host::BatchRequest request = batch_request(options);
    host::CampaignIdentity identity =
        request.external_solver ? external_identity(options, request) : module_identity(request);
    CampaignOutput output(options, request, identity);
    request.done = output.done();

    host::BatchCallbacks callbacks;
    // Why flips are null, each reason said once, with the first line it
    // applies to.
    std::set<std::string> flips_notes;
    auto note_flips = [&flips_notes](const std::string &note) {
        if (flips_notes.insert(note).second)
            std::fprintf(stderr, "velk batch: flips are null: %s.\n", note.c_str());
    };
    callbacks.on_result = [&](const host::CampaignPair &pair,
                              const host::IsolatedOutcome &outcome) {
        output.result(host::result_line_json(pair, outcome, identity));
        if (!request.flip_counter.available())
            note_flips(request.solver
                           ? "there is no counting build of the module's solver beside it"
                           : "velk counts the flips of its own solver's builds only");
        else if (outcome.flips_note)
            note_flips(*outcome.flips_note);
    };
    callbacks.on_external_result = [&](const host::CampaignPair &pair,
                                       const host::ExternalOutcome &outcome) {
        output.result(host::external_result_line_json(pair, outcome, identity));
    };
    callbacks.on_progress = progress_printer(options);

    host::BatchRun run = host::run_batch(request, callbacks);
    if (isatty(STDERR_FILENO) != 0) std::fputs("\r\033[K", stderr);
    if (run.jobs < request.jobs)
        std::fprintf(stderr,
                     "velk batch: %u jobs ran at once (of %u asked: the system refused more)\n",
                     run.jobs, request.jobs);
    uint64_t earlier = output.earlier_results();
    host::SummaryContext context{run.planned + earlier, run.total_seconds, run.interrupted, earlier,
                                 std::nullopt};
    std::fputs(
        host::summary_table(host::summarize(output.figures(), host::kDefaultSolvedRule), context)
            .c_str(),
        stderr);
    return run.interrupted ? ExitStatus::Interrupted : ExitStatus::Unknown;
}

}  // namespace

Command add_batch_command(CLI::App &app) {
    auto options = std::make_shared<BatchOptions>();
    auto *command = app.add_subcommand(
        "batch",
        "Solve a campaign: challenge files or a generated track, each with a range of seeds");
    command->footer(kFooterStart + std::string(host::kInputForms) + kFooter);
    command
        ->add_option("FILE", options->files,
                     "Challenge files or quoted glob patterns (DIMACS " +
                         std::string(host::kInputForms) + ", or JSON)")
        ->type_name("");
    command->add_option("--list", options->lists, "A file naming one challenge file a line")
        ->type_name("FILE");
    command->add_option("--track", options->track, "num_variables=N,clause_ratio_permille=R")
        ->type_name("TRACK");
    command
        ->add_option("--seeds", options->seeds, "Seed numbers A..B, both included (or one number)")
        ->type_name("A..B")
        ->required();
    command
        ->add_option("--set", options->set,
                     "Instance set the lines are summarised under (default: the file's folder)")
        ->type_name("NAME");
    command
        ->add_option("--seed-prefix", options->seed_prefix,
                     "Hex bytes that begin every seed; the seed number fills the rest")
        ->type_name("HEX");
    command
        ->add_option("--jobs", options->jobs,
                     "Solves running at once (default: the processors available)")
        ->type_name("N")
        ->check(whole_number(1, kMostJobs));
    command->add_option("--shard", options->shard, "Take shard K of N: K/N")
        ->type_name("K/N")
        ->capture_default_str();
    add_run_options(*command, options->solve);
    command
        ->add_option("--tries", options->tries,
                     "Restarts: a pair not satisfied is solved again with its seed number plus "
                     "the range's size, then plus twice that, ..., at most N tries in all "
                     "(--timeout and --cpu-limit bound a pair's tries together)")
        ->type_name("N")
        ->check(whole_number(1, 1000000));
    command
        ->add_option("--solver", options->solver.profile,
                     "Run this external solver on each pair in place of the module, by its "
                     "profile: yalsat, probsat, walksat, cadical, minisat, picosat, "
                     "cryptominisat (found on PATH)")
        ->type_name("NAME");
    command
        ->add_option("--solver-binary", options->solver.binary,
                     "The solver's program: in place of the profile's found on PATH, or the "
                     "solver a --solver-command wrapper runs (its SHA-256 is recorded)")
        ->type_name("PATH");
    command
        ->add_option("--solver-command", options->solver.command,
                     "Run this external solver on each pair in place of the module: a command "
                     "line with {file} (or {stdin}), {seed} and {flips}, started without a shell")
        ->type_name("TEMPLATE");
    command
        ->add_option("--solver-flips", options->solver.flips_pattern,
                     "A regular expression whose one capture group is the flips in a line of the "
                     "solver's output (in place of its profile's)")
        ->type_name("REGEX");
    command
        ->add_option("--solver-profiles", options->solver.profiles_file,
                     "A JSON file of solver profiles, added to velk's (replacing those of the "
                     "same name)")
        ->type_name("FILE");
    command
        ->add_option("--max-flips", options->solver.max_flips,
                     "The external solver's flip limit per run ({flips} of its command)")
        ->type_name("N")
        ->check(whole_number(1, INT64_MAX));
    command->add_option("--format", options->format, "Result lines as json or csv")
        ->type_name("FORMAT")
        ->capture_default_str();
    command
        ->add_option("--resume", options->resume,
                     "Result file to continue: skip its pairs, append the missing ones")
        ->type_name("FILE");
    add_input_limit_option(*command, options->input_limit);
    command
        ->add_option(
            "--progress", options->progress_seconds,
            "Seconds between progress lines when standard error is not a terminal (0: none)")
        ->type_name("SECONDS")
        ->check(whole_number(0, 86400))
        ->capture_default_str();
    return Command{command, [options, command] {
                       for (const char *name : {"--module", "--fuel", "--hyperparameters"})
                           if (command->count(name) != 0) options->module_options.push_back(name);
                       return run_batch_command(*options);
                   }};
}

}  // namespace velk::cli
