// One solve in a child process, so that whatever the module does — exhaust
// its fuel (which ends the process with status 87 by design), crash, hang,
// ask for too much memory — ends only the child, and the host reports it.
//
// The child inherits the challenge already built, loads the module, solves,
// and streams its outcome to the parent as records (solve_records.h). Its
// standard output and error are captured too (fuel exhaustion prints the
// runtime signature there). This file supervises the child; solve_outcome.h
// tells how it ended.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/formats/challenge_value.h"
#include "host/run/interrupt_signals.h"
#include "host/run/solve_outcome.h"

namespace velk::host {

struct IsolatedSolveRequest {
    std::string module_path;
    std::optional<int64_t> fuel;
    std::optional<std::string> hyperparameters;
    std::optional<double> timeout_seconds;
    // Bytes the module may hold at once through the allocation entry points;
    // a request beyond it ends the solve with status memory_limit.
    std::optional<uint64_t> memory_limit;
    // Time the call's set-up and search apart (solve.h).
    bool time_phases = false;
};

// The child could not be started: the system refused a pipe or a process
// (too many open files or processes). Exit status: output failed.
class SolveStartError : public CommandFailure {
public:
    explicit SolveStartError(const std::string &message)
        : CommandFailure(ExitStatus::OutputFailed, message) {}
};

// A solve running in a child process, advanced by its owner's poll loop.
class IsolatedSolve {
public:
    // Forks the child; `challenge` is only read, and may be released once
    // the constructor returns (the child holds its own copy).
    IsolatedSolve(const ChallengeValue &challenge, const IsolatedSolveRequest &request);
    IsolatedSolve(const IsolatedSolve &) = delete;
    IsolatedSolve &operator=(const IsolatedSolve &) = delete;
    // Kills and reaps a child still running.
    ~IsolatedSolve();

    // Appends the descriptors to wait on while the child runs.
    void add_poll_entries(std::vector<pollfd> &entries) const;
    // How long a poll may wait before this solve needs attention again, in
    // milliseconds; -1 for no limit.
    int poll_timeout_ms() const;
    // Reads what the child has written, enforces the time limit and reaps
    // the child when it is done; never blocks. True once it has finished.
    bool advance();
    // Kills the child now (its outcome is then of no use).
    void cancel();
    // Kills and reaps the child, keeping what it wrote so far: the outcome
    // is then `interrupted`.
    void interrupt();

    // The outcome, once advance() has returned true or interrupt() was
    // called; `challenge` is the one solved.
    IsolatedOutcome outcome(const ChallengeValue &challenge) const;

private:
    struct Stream {
        int fd = -1;
        std::string data;
        size_t limit = 0;
        bool keep_tail = false;
    };
    void drain(Stream &stream);
    void drain_all();
    void reap(bool wait);

    pid_t pid_ = -1;
    // A process descriptor of the child (-1 where the kernel has none).
    int exit_fd_ = -1;
    bool reaped_ = false;
    bool timed_out_ = false;
    bool interrupted_ = false;
    int wait_status_ = 0;
    uint64_t memory_limit_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    double wall_seconds_ = 0;
    Stream records_, output_, diagnostics_;
    // On the heap: a small stack (ulimit -s) must not end velk.
    std::vector<char> read_buffer_;
};

// Runs one isolated solve to its end. With `interrupts`, a SIGINT or
// SIGTERM ends the child and returns the outcome `interrupted`.
IsolatedOutcome run_isolated(const ChallengeValue &challenge, const IsolatedSolveRequest &request,
                             const InterruptGuard *interrupts = nullptr);

}  // namespace velk::host
