#include "host/supervise/solve_pool.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iterator>

#include "host/supervise/child_process.h"

namespace velk::host {

namespace {

// The wait's limit when the pool's owner wants to hear from it about once
// a second.
constexpr int kAfterWaitMs = 1000;

}  // namespace

namespace {

// Kills what the run's children left behind once every job is gone, on
// every way out of the run.
struct StrayKiller {
    ~StrayKiller() { kill_inherited_processes({}); }
};

}  // namespace

PoolRun run_pool(const PoolSettings &settings, const PoolJobs &jobs) {
    auto interrupted = [&settings] {
        return settings.interrupts != nullptr && settings.interrupts->interrupted();
    };
    PoolRun run;
    run.jobs = std::max(settings.jobs, 1u);
    // Destroying a job kills and reaps its child if it still runs: on every
    // way out of this function, the pool leaves no child behind, and then
    // no descendant of one.
    StrayKiller strays;
    std::vector<PoolJob> running;
    bool more = true;
    auto start_jobs = [&] {
        while (more && running.size() < run.jobs &&
               (settings.finish_interrupted || !interrupted())) {
            std::optional<PoolJob> job;
            try {
                job = jobs.start_next();
            } catch (const SupervisionError &) {
                // Out of descriptors or processes: go on with the children
                // running, and start this job when one of them ends.
                if (running.empty()) throw;
                run.jobs = static_cast<unsigned>(running.size());
                return;
            }
            if (!job) {
                more = false;
                return;
            }
            running.push_back(std::move(*job));
        }
    };
    // Hands every finished child to its job's end, in the order of starting.
    auto finish_ended = [&] {
        for (auto job = running.begin(); job != running.end();) {
            if (!job->child->advance()) {
                ++job;
                continue;
            }
            PoolJob ended = std::move(*job);
            job = running.erase(job);
            std::vector<pid_t> others;
            for (const PoolJob &other : running) others.push_back(other.child->process_id());
            if (kill_inherited_processes(others)) ended.child->note_descendants_killed();
            if (ended.on_end) ended.on_end();
            // Its end may have made another job (a pair's next try).
            more = true;
        }
    };

    // A signal a run sent velk ends that run, not the pool's.
    auto sort_signals = [&] {
        if (settings.interrupts == nullptr || !interrupted()) return;
        settings.interrupts->sort_out([&running](int signal_number, pid_t sender) {
            for (PoolJob &job : running)
                if (job.child->holds_process(sender)) {
                    job.child->blame_signal(signal_number, sender);
                    return true;
                }
            return false;
        });
    };

    std::vector<pollfd> entries;
    start_jobs();
    while (!running.empty() && (sort_signals(), !interrupted())) {
        entries.clear();
        if (settings.interrupts != nullptr)
            entries.push_back(pollfd{settings.interrupts->fd(), POLLIN, 0});
        int timeout = jobs.after_wait ? kAfterWaitMs : -1;
        for (const PoolJob &job : running) {
            job.child->add_poll_entries(entries);
            int limit = job.child->poll_timeout_ms();
            if (limit >= 0) timeout = timeout < 0 ? limit : std::min(timeout, limit);
        }
        if (poll(entries.data(), entries.size(), timeout) < 0 && errno != EINTR)
            throw SupervisionError(std::string("cannot wait for the solve processes: ") +
                                   std::strerror(errno) + ".");
        sort_signals();
        // A child that ended as the interrupt came keeps its own outcome.
        finish_ended();
        if (interrupted()) break;
        if (jobs.after_wait) jobs.after_wait();
        start_jobs();
    }
    sort_signals();
    run.interrupted = interrupted();
    if (run.interrupted && settings.finish_interrupted) {
        start_jobs();
        for (PoolJob &job : running) {
            job.child->interrupt();
            if (job.on_end) job.on_end();
        }
    }
    return run;
}

}  // namespace velk::host
