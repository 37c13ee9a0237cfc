// The one supervision loop of velk: a pool of child processes, several
// running at once, each watched until it ends. `solve` runs one module
// solve in it, `batch` a campaign's pairs, `bench` its runs one at a time.
//
// The pool supervises anything that implements SupervisedChild: a module
// solve (IsolatedSolve, isolated_solve.h), or any other process started
// with ChildProcess (child_process.h), such as another solver's
// executable. To run processes of a new kind, implement SupervisedChild
// (or own a ChildProcess and forward to it), and hand the pool a
// PoolJobs::start_next that starts them one by one: the pool asks for the
// next job while it has room, waits on every child's descriptors at once,
// advances each, and hands each finished job back through its on_end.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/supervise/interrupt_signals.h"
#include "host/supervise/supervised_child.h"
#include "host/supervise/supervision_error.h"

namespace velk::host {

// One job of the pool: its child, started, and what to do once it ends.
struct PoolJob {
    std::unique_ptr<SupervisedChild> child;
    // Called once the child has finished (or was interrupted, with
    // PoolSettings::finish_interrupted); may throw, which ends the pool's
    // run (the other children are killed and reaped).
    std::function<void()> on_end;
};

struct PoolJobs {
    // Starts the next job, or returns none when no job is left. Throws
    // SupervisionError when the system refuses the child: with children
    // running, the pool then runs fewer at once and asks for the same job
    // again once one of them ends; with none running, the error ends the run.
    // Once it has returned none it is asked again only after a job has
    // ended, whose on_end may have made another (a pair's next try).
    std::function<std::optional<PoolJob>()> start_next;
    // Called after every wait, at least about once a second, when set.
    std::function<void()> after_wait;
};

struct PoolSettings {
    // Children running at once, at least 1.
    unsigned jobs = 1;
    // SIGINT or SIGTERM, when given, stops the run.
    const InterruptGuard *interrupts = nullptr;
    // On an interrupt: false kills the running children without a word
    // (their jobs are lost); true interrupts each (SupervisedChild::
    // interrupt) and hands it to its on_end, and starts the jobs not yet
    // started all the same so that every job has an end (for a command of
    // one solve, which reports its outcome `interrupted`).
    bool finish_interrupted = false;
};

struct PoolRun {
    // Children that ran at once: the settings', or fewer when the system
    // refused more.
    unsigned jobs = 0;
    bool interrupted = false;
};

// Runs every job of `jobs` to its end, keeping `settings.jobs` children
// running. Throws SupervisionError when the system refuses a wait, or the
// first child while none runs.
//
// No process a child starts outlives it: each child runs in a process group
// of its own, killed when the child is reaped (child_process.h), and this
// process is the subreaper of its descendants, so that one that left the
// group (setsid) and lost its parent becomes its child. After each child's
// end, and as the run ends, the pool kills and reaps every child of this
// process but the children running, and tells the ended child so. A
// process therefore runs one pool at a time and starts no children of its
// own beside it. A descendant that leaves the group and is then kept
// alive by a parent of its own is reached once that parent is.
PoolRun run_pool(const PoolSettings &settings, const PoolJobs &jobs);

// Runs one child alone in the pool: `start()` makes it (a std::unique_ptr
// to a SupervisedChild of its own type), and `end(child)` sees it once it
// has ended (or was interrupted, with settings.finish_interrupted).
template <class Start, class End>
void run_alone(const PoolSettings &settings, Start start, End end) {
    bool started = false;
    PoolJobs jobs;
    jobs.start_next = [&]() -> std::optional<PoolJob> {
        if (started) return std::nullopt;
        started = true;
        auto child = start();
        auto *running = child.get();
        return PoolJob{std::move(child), [&end, running] { end(*running); }};
    };
    PoolSettings one = settings;
    one.jobs = 1;
    run_pool(one, jobs);
}

}  // namespace velk::host
