#include "host/campaigns/batch.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <thread>

#include "host/campaigns/generate.h"
#include "host/formats/seed_text.h"
#include "host/run/interrupt_signals.h"

namespace velk::host {

namespace {

// One seed being solved.
struct Job {
    uint64_t seed_number;
    Seed seed;
    ChallengeValue challenge;
    std::unique_ptr<IsolatedSolve> solve;
};

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

nlohmann::ordered_json seed_result_json(uint64_t seed_number, const Seed &seed,
                                        const IsolatedOutcome &outcome) {
    using nlohmann::ordered_json;
    ordered_json line;
    line["seed_number"] = seed_number;
    line["seed"] = seed_hex(seed);
    line["status"] = status_name(outcome.status);
    auto used = outcome.fuel_used();
    line["fuel_used"] = used ? ordered_json(*used) : ordered_json(nullptr);
    line["wall_seconds"] = outcome.wall_seconds;
    auto figure = [&](auto member) {
        return outcome.after ? ordered_json((*outcome.after).*member) : ordered_json(nullptr);
    };
    line["runtime_signature"] = figure(&MeteringFigures::runtime_signature);
    line["total_memory_usage"] = figure(&MeteringFigures::total_memory_usage);
    line["curr_memory_usage"] = figure(&MeteringFigures::curr_memory_usage);
    line["max_memory_usage"] = figure(&MeteringFigures::max_memory_usage);
    line["num_reports"] = outcome.reports.size();
    if (outcome.error) line["error"] = *outcome.error;
    if (outcome.printed_signature) line["signature"] = *outcome.printed_signature;
    if (outcome.signal_number) line["signal"] = signal_name(*outcome.signal_number);
    return line;
}

unsigned available_processors() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<unsigned>(count);
    }
    unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : count;
}

BatchRun run_batch(const BatchRequest &request, const BatchCallbacks &callbacks) {
    check_range_fits_prefix(request.range, request.seed_prefix);
    InterruptGuard guard;
    auto interrupted = [&guard] { return guard.interrupted(); };
    auto start = std::chrono::steady_clock::now();
    BatchRun run;
    run.planned = shard_size(request.range, request.shard);
    BatchProgress progress{0, run.planned, 0, 0};
    auto last_progress = start;
    auto report_progress = [&] {
        if (!callbacks.on_progress) return;
        progress.elapsed_seconds = seconds_since(start);
        callbacks.on_progress(progress);
        last_progress = std::chrono::steady_clock::now();
    };

    std::vector<std::unique_ptr<Job>> running;
    uint64_t next = 0;
    std::vector<pollfd> entries;
    report_progress();
    run.jobs = request.jobs;
    while ((next < run.planned || !running.empty()) && !interrupted()) {
        while (running.size() < run.jobs && next < run.planned && !interrupted()) {
            auto job = std::make_unique<Job>();
            job->seed_number = shard_seed_number(request.range, request.shard, next);
            job->seed = seed_for_number(job->seed_number, request.seed_prefix);
            job->challenge = generate_challenge(job->seed, request.track);
            try {
                job->solve = std::make_unique<IsolatedSolve>(job->challenge, request.solve);
            } catch (const SolveStartError &) {
                // Out of descriptors or processes: go on with the solves
                // running, and start this seed when one of them ends.
                if (running.empty()) throw;
                run.jobs = static_cast<unsigned>(running.size());
                break;
            }
            ++next;
            running.push_back(std::move(job));
        }

        entries.assign(1, pollfd{guard.fd(), POLLIN, 0});
        int timeout = callbacks.on_progress ? 1000 : -1;
        for (const auto &job : running) {
            job->solve->add_poll_entries(entries);
            int limit = job->solve->poll_timeout_ms();
            if (limit >= 0) timeout = timeout < 0 ? limit : std::min(timeout, limit);
        }
        if (poll(entries.data(), entries.size(), timeout) < 0 && errno != EINTR)
            throw std::runtime_error(std::string("cannot wait for the solves: ") +
                                     std::strerror(errno) + ".");
        if (interrupted()) break;

        for (size_t i = 0; i < running.size();) {
            Job &job = *running[i];
            if (!job.solve->advance()) {
                ++i;
                continue;
            }
            IsolatedOutcome outcome = job.solve->outcome(job.challenge);
            // A module that cannot be loaded fails every seed alike.
            if (outcome.setup_failed) throw CommandFailure(ExitStatus::ModuleError, *outcome.error);
            ++progress.done;
            if (outcome.status == SolveStatus::Satisfied) ++progress.satisfied;
            if (callbacks.on_result) callbacks.on_result(job.seed_number, job.seed, outcome);
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
            report_progress();
        }
        if (callbacks.on_progress && seconds_since(last_progress) >= 1) report_progress();
    }
    // Destroying the jobs kills and reaps any solve still running.
    running.clear();
    run.interrupted = interrupted();
    run.total_seconds = seconds_since(start);
    return run;
}

}  // namespace velk::host
