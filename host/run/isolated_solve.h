// One module solve in a child process, so that whatever the module does —
// exhaust its fuel (which ends the process with status 87 by design),
// crash, hang, ask for too much memory — ends only the child, and the host
// reports it.
//
// The child inherits the challenge already built, loads the module, solves,
// and streams its outcome to the parent as records (solve_records.h). Its
// standard output and error are captured too (fuel exhaustion prints the
// runtime signature there). ChildProcess (child_process.h) watches the
// child; solve_outcome.h tells how it ended; the solve pool (solve_pool.h)
// runs it, alone or beside others.
#pragma once

#include <poll.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "host/formats/challenge_value.h"
#include "host/run/solve_outcome.h"
#include "host/run/solve_request.h"
#include "host/supervise/child_process.h"
#include "host/supervise/interrupt_signals.h"

namespace velk::host {

// A module solve running in a child process, advanced by the solve pool.
class IsolatedSolve : public SupervisedChild {
public:
    // Forks the child. `request.challenge` is only read, and must live
    // until the outcome is read (the child holds its own copy). Throws
    // SupervisionError when the system refuses a pipe or the process.
    explicit IsolatedSolve(const SolveRequest &request);

    void add_poll_entries(std::vector<pollfd> &entries) const override {
        child_.add_poll_entries(entries);
    }
    int poll_timeout_ms() const override { return child_.poll_timeout_ms(); }
    bool advance() override { return child_.advance(); }
    // Kills and reaps the child, keeping what it wrote so far: the outcome
    // is then `interrupted`.
    void interrupt() override { child_.interrupt(); }
    pid_t process_id() const override { return child_.process_id(); }
    void note_descendants_killed() override { child_.note_descendants_killed(); }
    bool holds_process(pid_t pid) const override { return child_.holds_process(pid); }
    void blame_signal(int signal_number, pid_t sender) override {
        child_.blame_signal(signal_number, sender);
    }
    // Kills the child now (its outcome is then of no use).
    void cancel() { child_.cancel(); }

    // The outcome, once advance() has returned true or interrupt() was called.
    IsolatedOutcome outcome() const;

private:
    const ChallengeValue *challenge_;
    ChildProcess child_;
};

// The most a solve's child may write on its record pipe (reports, messages,
// figures) before the solve is ended `error`: 16 MiB and 1,024 reports of
// the challenge's size, or what the child's address space may hold under
// `memory_limit` (memory_limit.h, child_address_space; the default limit
// when none) when that is less. velk's own memory stays bounded whatever
// the module writes there.
uint64_t solve_records_limit(const ChallengeValue &challenge, std::optional<uint64_t> memory_limit);

// Runs one isolated solve to its end in the solve pool: forks a child that
// loads request.module_path, solves request.challenge under request.fuel,
// request.memory_limit and request.timeout_seconds, and streams its outcome
// back; whatever the module does ends only the child, and the outcome says
// how (status, reports, figures, error, signal; cpu_seconds and
// peak_rss_bytes from the kernel). A module that cannot be loaded is an
// outcome with setup_failed, not an exception. Throws SupervisionError when
// the system refuses a pipe or a process. With `interrupts`, a SIGINT or
// SIGTERM ends the child and returns the outcome `interrupted`. Blocks
// until the child has been reaped; one solve runs beside others through
// run_pool (solve_pool.h).
IsolatedOutcome run_isolated(const SolveRequest &request,
                             const InterruptGuard *interrupts = nullptr);

}  // namespace velk::host
