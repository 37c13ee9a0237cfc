#include "host/campaigns/batch.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include "host/external/external_solve.h"
#include "host/formats/input_error.h"
#include "host/formats/seed_text.h"
#include "host/run/memory_limit.h"
#include "host/supervise/interrupt_signals.h"
#include "host/supervise/solve_pool.h"

namespace velk::host {

namespace {

// One pair being solved: what its result line says, and the challenge its
// solve reads until the outcome is taken.
// What a pair's earlier tries took, added to its last try's outcome.
struct EarlierTries {
    double wall_seconds = 0;
    double cpu_seconds = 0;
    uint64_t peak_rss_bytes = 0;
};

struct Job {
    CampaignPair pair;
    ChallengeValue challenge;
    EarlierTries earlier;
    // What the challenge's searches are known to do (flip_count.h).
    ChallengeSearch search;
    // Whether a search runs on the pair's challenge, shared by the pairs of
    // one instance file (the seed does not change it): one set-up-only
    // counting run tells them all.
    std::shared_ptr<std::optional<bool>> instance_search;
    // The CPU time of the file's reading (its wall time is the pair's).
    std::optional<double> read_cpu_seconds;
    // A try whose flips a counting run is to count, and how.
    std::optional<IsolatedOutcome> counted_try;
    FlipCounting counting = FlipCounting::None;
};

// The last file instance read, for the other seeds of the same instance.
struct InstanceCache {
    // SIZE_MAX matches no instance, so the first file pair loads its file.
    size_t index = SIZE_MAX;
    LoadedInstance loaded;
};

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The seed number that the result line's seed `hex` stands for with the
// campaign's prefix; none for a seed of another campaign.
std::optional<uint64_t> seed_number_of_hex(const std::string &hex,
                                           const std::vector<uint8_t> &prefix) {
    try {
        return seed_number_of(parse_seed_hex(hex), prefix);
    } catch (const InputError &) {
        return std::nullopt;
    }
}

}  // namespace

// The last newline separates the two parts, because the hexadecimal seed holds none; CampaignPlan
// splits keys there.
std::string pair_key(const std::string &instance_name, const std::string &seed_hex) {
    return instance_name + '\n' + seed_hex;
}

CampaignPlan::CampaignPlan(const BatchRequest &request) : request_(request) {
    check_range_fits_prefix(request.range, request.seed_prefix);
    uint64_t pairs = 0;
    if (__builtin_mul_overflow(request.range.size(), uint64_t(request.instances.size()), &pairs) ||
        pairs == UINT64_MAX)
        throw InputError("the campaign holds 2^64 pairs of instance and seed or more.");
    positions_ = SeedRange{0, pairs == 0 ? 0 : pairs - 1};
    shard_pairs_ = pairs == 0 ? 0 : shard_size(positions_, request.shard);
    size_ = shard_pairs_;
    if (request.done.empty()) return;
    // The done pairs that belong to this shard, found from their keys: the
    // campaign may hold far more pairs than the file holds lines.
    std::map<std::string, uint64_t> index_of;
    for (size_t i = 0; i < request.instances.size(); ++i)
        index_of.emplace(instance_key(request.instances[i]), i);
    for (const std::string &key : request.done) {
        size_t split = key.rfind('\n');
        auto instance = index_of.find(key.substr(0, split));
        if (instance == index_of.end()) continue;
        std::optional<uint64_t> number =
            seed_number_of_hex(key.substr(split + 1), request.seed_prefix);
        if (!number || *number < request.range.first || *number > request.range.last) continue;
        uint64_t position =
            instance->second * request.range.size() + (*number - request.range.first);
        if (position % request.shard.count == request.shard.number - 1) --size_;
    }
}

// walked_ also moves past done pairs, so it counts the positions tried, not those returned.
std::optional<uint64_t> CampaignPlan::next() {
    while (walked_ < shard_pairs_) {
        uint64_t position = shard_seed_number(positions_, request_.shard, walked_++);
        if (request_.done.empty()) return position;
        // With 5 seeds from 10 on, position 13 is instance 13 / 5 = 2 and seed 10 + 13 % 5 = 13.
        const CampaignInstance &instance = request_.instances[position / request_.range.size()];
        Seed seed = seed_for_number(request_.range.first + position % request_.range.size(),
                                    request_.seed_prefix);
        if (!request_.done.count(pair_key(instance_key(instance), seed_hex(seed)))) return position;
    }
    return std::nullopt;
}

// Prefers the affinity mask, which can be narrower than the machine. hardware_concurrency may
// return 0 when the count is unknown, hence the floor of 1.
unsigned available_processors() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<unsigned>(count);
    }
    unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : count;
}

namespace {

// The challenges of a campaign's pairs, read or generated; a file is read
// once for all its seeds.
class PairChallenges {
public:
    explicit PairChallenges(const BatchRequest &request) : request_(request) {}

    // The pair at `position` (instance-major) with its challenge.
    std::shared_ptr<Job> job_at(uint64_t position) {
        auto job = std::make_shared<Job>();
        size_t index = position / request_.range.size();
        const CampaignInstance &instance = request_.instances[index];
        job->pair.instance = &instance;
        job->pair.seed_number = request_.range.first + position % request_.range.size();
        job->pair.seed = seed_for_number(job->pair.seed_number, request_.seed_prefix);
        if (instance.track) {
            LoadedInstance loaded =
                load_campaign_instance(instance, job->pair.seed, request_.input_limit);
            job->challenge = std::move(loaded.challenge);
            job->pair.instance_sha256 = std::move(loaded.sha256);
        } else {
            const LoadedInstance &loaded = file_instance(index);
            std::shared_ptr<std::optional<bool>> &shared = searches_[index];
            if (!shared) shared = std::make_shared<std::optional<bool>>();
            job->instance_search = shared;
            // The file's clauses, shared with the cache and the other
            // pairs (clause lists' copies share their storage).
            job->challenge = loaded.challenge;
            job->challenge.seed = job->pair.seed;
            job->pair.instance_sha256 = loaded.sha256;
            job->read_cpu_seconds = loaded.read_cpu_seconds;
            if (!request_.external_solver) job->pair.read_seconds = loaded.read_seconds;
        }
        if (request_.solver) {
            job->pair.max_flips = request_.solver->max_flips(
                job->challenge.clauses.size(), std::max<uint64_t>(job->challenge.num_variables, 1));
            job->search.max_flips = *job->pair.max_flips;
        }
        return job;
    }

private:
    const LoadedInstance &file_instance(size_t index) {
        if (cache_.index == index) return cache_.loaded;
        const CampaignInstance &instance = request_.instances[index];
        cache_.loaded = load_campaign_instance(instance, Seed{}, request_.input_limit);
        cache_.index = index;
        // A file whose solves could never fit stops the campaign before its
        // first solve, with the size it would need (the module's: an
        // external solver's needs are its own).
        if (request_.solve.memory_limit && !request_.external_solver)
            check_solve_fits(cache_.loaded.challenge, *request_.solve.memory_limit,
                             input_name(instance.name), request_.solver);
        return cache_.loaded;
    }

    const BatchRequest &request_;
    InstanceCache cache_;
    std::map<size_t, std::shared_ptr<std::optional<bool>>> searches_;
};

// The progress of a run: counted as results come, handed on after each
// result and about once a second.
class ProgressCounter {
public:
    ProgressCounter(uint64_t planned, const BatchCallbacks &callbacks)
        : callbacks_(callbacks), start_(std::chrono::steady_clock::now()) {
        progress_.total = planned;
    }

    void count(SolveStatus status) {
        ++progress_.done;
        if (status == SolveStatus::Satisfied) ++progress_.satisfied;
        report();
    }
    void report() {
        if (!callbacks_.on_progress) return;
        progress_.elapsed_seconds = seconds_since(start_);
        callbacks_.on_progress(progress_);
        last_report_ = std::chrono::steady_clock::now();
    }
    void report_if_quiet() {
        if (seconds_since(last_report_) >= 1) report();
    }
    double elapsed_seconds() const { return seconds_since(start_); }

private:
    const BatchCallbacks &callbacks_;
    BatchProgress progress_;
    std::chrono::steady_clock::time_point start_, last_report_ = start_;
};

// Whether a pair's tries so far, `wall_so_far` and `cpu_so_far` seconds
// together, leave time for another: the time limit and the CPU limit are
// the pair's, not each try's.
bool within_pair_limits(const BatchRequest &request, double wall_so_far, double cpu_so_far) {
    if (request.solve.timeout_seconds && wall_so_far >= *request.solve.timeout_seconds)
        return false;
    return !request.solve.cpu_limit_seconds || cpu_so_far < *request.solve.cpu_limit_seconds;
}

// Whether a pair's try that ended with `outcome` is followed by another.
bool tries_again(const BatchRequest &request, const Job &job, const IsolatedOutcome &outcome,
                 double wall_so_far) {
    if (job.pair.tries >= request.tries) return false;
    if (outcome.status != SolveStatus::Unknown && outcome.status != SolveStatus::FuelExhausted)
        return false;
    return within_pair_limits(request, wall_so_far,
                              job.earlier.cpu_seconds + outcome.cpu_seconds.value_or(0));
}

// The end of a pair's try, its flips known as far as they can be: queues
// the pair's next try in `retries` when one is due, else hands the
// outcome on.
void end_module_try(const BatchRequest &request, const BatchCallbacks &callbacks,
                    ProgressCounter &progress, const std::shared_ptr<Job> &job,
                    std::deque<std::shared_ptr<Job>> &retries, IsolatedOutcome outcome) {
    EarlierTries *earlier = &job->earlier;
    job->pair.last_seed = job->challenge.seed;
    if (outcome.call_seconds)
        job->pair.call_seconds = job->pair.call_seconds.value_or(0) + *outcome.call_seconds;
    if (tries_again(request, *job, outcome, earlier->wall_seconds + outcome.wall_seconds)) {
        earlier->wall_seconds += outcome.wall_seconds;
        earlier->cpu_seconds += outcome.cpu_seconds.value_or(0);
        earlier->peak_rss_bytes =
            std::max(earlier->peak_rss_bytes, outcome.peak_rss_bytes.value_or(0));
        job->pair.earlier_fuel += outcome.fuel_used().value_or(0);
        if (job->pair.earlier_flips && outcome.flips)
            *job->pair.earlier_flips += *outcome.flips;
        else
            job->pair.earlier_flips.reset();
        ++job->pair.tries;
        job->challenge.seed =
            seed_for_number(job->pair.seed_number + (job->pair.tries - 1) * request.range.size(),
                            request.seed_prefix);
        retries.push_back(job);
        return;
    }
    // What a solver that reads the file itself counts: the reading, once.
    outcome.wall_seconds += earlier->wall_seconds + job->pair.read_seconds.value_or(0);
    if (outcome.cpu_seconds)
        *outcome.cpu_seconds += earlier->cpu_seconds + job->read_cpu_seconds.value_or(0);
    if (outcome.peak_rss_bytes)
        outcome.peak_rss_bytes = std::max(*outcome.peak_rss_bytes, earlier->peak_rss_bytes);
    if (callbacks.on_result) callbacks.on_result(job->pair, outcome);
    progress.count(outcome.status);
}

// The request of a pair's try.
SolveRequest try_request(const BatchRequest &request, Job &job) {
    SolveRequest solve = request.solve;
    solve.challenge = &job.challenge;
    // The pair's tries share its time and CPU limits.
    if (solve.timeout_seconds) *solve.timeout_seconds -= job.earlier.wall_seconds;
    if (solve.cpu_limit_seconds) *solve.cpu_limit_seconds -= job.earlier.cpu_seconds;
    return solve;
}

// A pair's solve by the module, started; its end hands the outcome on, or
// queues in `retries` its counting run (flip_count.h) or its next try.
PoolJob start_module_solve(const BatchRequest &request, const BatchCallbacks &callbacks,
                           ProgressCounter &progress, std::shared_ptr<Job> job,
                           std::deque<std::shared_ptr<Job>> &retries) {
    auto child = std::make_unique<IsolatedSolve>(try_request(request, *job));
    IsolatedSolve *running = child.get();
    return PoolJob{std::move(child), [&request, &callbacks, &progress, &retries, job, running] {
                       IsolatedOutcome outcome = running->outcome();
                       // A module that cannot be loaded fails every pair alike.
                       if (outcome.setup_failed) throw ModuleError(*outcome.error);
                       const FlipCounter &counter = request.flip_counter;
                       if (job->instance_search && *job->instance_search)
                           job->search.runs = *job->instance_search;
                       counter.learn_from_clauses(outcome, job->challenge, job->search);
                       if (job->instance_search && job->search.runs)
                           *job->instance_search = job->search.runs;
                       FlipCounting mode = counter.needed(outcome, job->search);
                       if (mode != FlipCounting::None) {
                           job->counted_try = std::move(outcome);
                           job->counting = mode;
                           retries.push_back(job);
                           return;
                       }
                       counter.record(outcome, mode, nullptr, job->search);
                       end_module_try(request, callbacks, progress, job, retries,
                                      std::move(outcome));
                   }};
}

// The counting run of a pair's try that ended, started; its end records
// the try's flips and ends the try.
PoolJob start_counting_run(const BatchRequest &request, const BatchCallbacks &callbacks,
                           ProgressCounter &progress, std::shared_ptr<Job> job,
                           std::deque<std::shared_ptr<Job>> &retries) {
    auto child = std::make_unique<IsolatedSolve>(
        request.flip_counter.request(try_request(request, *job), job->counting));
    IsolatedSolve *running = child.get();
    return PoolJob{std::move(child), [&request, &callbacks, &progress, &retries, job, running] {
                       IsolatedOutcome counted = running->outcome();
                       IsolatedOutcome outcome = std::move(*job->counted_try);
                       job->counted_try.reset();
                       request.flip_counter.record(outcome, job->counting, &counted, job->search);
                       if (job->instance_search && job->search.runs)
                           *job->instance_search = job->search.runs;
                       job->counting = FlipCounting::None;
                       end_module_try(request, callbacks, progress, job, retries,
                                      std::move(outcome));
                   }};
}

// Whether a pair's run of the external solver that ended with `outcome`
// is followed by another try.
bool tries_again(const BatchRequest &request, const Job &job, const ExternalOutcome &outcome,
                 double wall_so_far) {
    if (job.pair.tries >= request.tries || outcome.status != SolveStatus::Unknown) return false;
    return within_pair_limits(request, wall_so_far, job.earlier.cpu_seconds + outcome.cpu_seconds);
}

// The outcome of a pair's run made of other files than the campaign's
// (SolverFiles::change): `error`, saying which changed, with the times of
// what ran.
ExternalOutcome changed_files_outcome(const ExternalOutcome &ran, const std::string &change,
                                      const char *when) {
    ExternalOutcome outcome;
    outcome.status = SolveStatus::Error;
    outcome.error = change + when;
    outcome.wall_seconds = ran.wall_seconds;
    outcome.cpu_seconds = ran.cpu_seconds;
    outcome.peak_memory_bytes = ran.peak_memory_bytes;
    outcome.processes = ran.processes;
    outcome.descendants_killed = ran.descendants_killed;
    return outcome;
}

// Hands on a pair's last outcome, the times of its earlier tries added.
void end_external_pair(const BatchCallbacks &callbacks, ProgressCounter &progress, Job &job,
                       ExternalOutcome outcome) {
    const EarlierTries &earlier = job.earlier;
    outcome.wall_seconds += earlier.wall_seconds;
    outcome.cpu_seconds += earlier.cpu_seconds;
    outcome.peak_memory_bytes = std::max(outcome.peak_memory_bytes, earlier.peak_rss_bytes);
    if (callbacks.on_external_result) callbacks.on_external_result(job.pair, outcome);
    progress.count(outcome.status);
}

// A pair's run of the external solver, started; its end hands the outcome
// on, or with tries left, queues the pair's next try in `retries`. None
// when a file the runs are made of changed since the campaign began: the
// pair's outcome is handed on then, and nothing runs.
std::optional<PoolJob> start_external_run(const BatchRequest &request,
                                          const BatchCallbacks &callbacks,
                                          ProgressCounter &progress, std::shared_ptr<Job> job,
                                          std::deque<std::shared_ptr<Job>> &retries) {
    const std::string &file = job->pair.instance->name;
    uint64_t seed_number = job->pair.seed_number + (job->pair.tries - 1) * request.range.size();
    job->pair.last_seed = seed_for_number(seed_number, request.seed_prefix);
    SolverFiles &files = *request.external_solver->files;
    if (std::optional<std::string> change = files.change()) {
        end_external_pair(
            callbacks, progress, *job,
            changed_files_outcome({}, *change, ": velk did not run it for this pair"));
        return std::nullopt;
    }
    ExternalRunRequest run_request = request.external_solver->run_request(file, seed_number);
    job->pair.solver_seed = request.external_solver->solver_seed(seed_number);
    // The pair's tries share its time and CPU limits.
    run_request.timeout_seconds = request.solve.timeout_seconds;
    if (run_request.timeout_seconds) *run_request.timeout_seconds -= job->earlier.wall_seconds;
    run_request.cpu_limit_seconds = request.solve.cpu_limit_seconds;
    if (run_request.cpu_limit_seconds) *run_request.cpu_limit_seconds -= job->earlier.cpu_seconds;
    run_request.output_limit = external_output_limit(job->challenge.num_variables);
    run_request.memory_limit = request.solve.memory_limit;
    auto child = std::make_unique<ExternalSolve>(run_request, job->challenge.num_variables);
    ExternalSolve *running = child.get();
    return PoolJob{
        std::move(child), [&request, &callbacks, &progress, &retries, job, running, file] {
            ExternalOutcome outcome = running->outcome(job->challenge, input_name(file));
            EarlierTries &earlier = job->earlier;
            // A change during the run: what ran is not known.
            if (std::optional<std::string> change = request.external_solver->files->change())
                outcome = changed_files_outcome(outcome, *change,
                                                ", during the run: velk keeps no result of it");
            if (tries_again(request, *job, outcome, earlier.wall_seconds + outcome.wall_seconds)) {
                earlier.wall_seconds += outcome.wall_seconds;
                earlier.cpu_seconds += outcome.cpu_seconds;
                earlier.peak_rss_bytes =
                    std::max(earlier.peak_rss_bytes, outcome.peak_memory_bytes);
                if (job->pair.earlier_flips && outcome.flips)
                    *job->pair.earlier_flips += *outcome.flips;
                else
                    job->pair.earlier_flips.reset();
                ++job->pair.tries;
                retries.push_back(job);
                return;
            }
            end_external_pair(callbacks, progress, *job, std::move(outcome));
        }};
}

}  // namespace

BatchRun run_batch(const BatchRequest &request, const BatchCallbacks &callbacks) {
    CampaignPlan plan(request);
    InterruptGuard guard;
    ProgressCounter progress(plan.size(), callbacks);
    PairChallenges challenges(request);

    std::optional<uint64_t> next = plan.next();
    // Pairs whose next try is due, started before any new pair.
    std::deque<std::shared_ptr<Job>> retries;
    PoolJobs jobs;
    // Refused by the system, a pair is prepared again when a solve ends.
    auto start = [&](const std::shared_ptr<Job> &job) -> std::optional<PoolJob> {
        if (request.external_solver)
            return start_external_run(request, callbacks, progress, job, retries);
        if (job->counted_try) return start_counting_run(request, callbacks, progress, job, retries);
        return start_module_solve(request, callbacks, progress, job, retries);
    };
    // A pair that ends without a run (its solver's files changed) is
    // followed by the next at once.
    jobs.start_next = [&]() -> std::optional<PoolJob> {
        for (;;) {
            std::optional<PoolJob> started;
            if (!retries.empty()) {
                std::shared_ptr<Job> job = retries.front();
                started = start(job);
                retries.pop_front();
            } else {
                if (!next) return std::nullopt;
                std::shared_ptr<Job> job = challenges.job_at(*next);
                job->pair.last_seed = job->challenge.seed;
                started = start(job);
                next = plan.next();
            }
            if (started) return started;
        }
    };
    if (callbacks.on_progress) jobs.after_wait = [&] { progress.report_if_quiet(); };

    progress.report();
    PoolSettings settings;
    settings.jobs = request.jobs;
    settings.interrupts = &guard;
    PoolRun pool = run_pool(settings, jobs);
    BatchRun run;
    run.planned = plan.size();
    run.jobs = pool.jobs;
    run.interrupted = pool.interrupted;
    run.total_seconds = progress.elapsed_seconds();
    return run;
}

}  // namespace velk::host
