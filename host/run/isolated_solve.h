// One solve in a child process, so that whatever the module does — exhaust
// its fuel (which ends the process with status 87 by design), crash, hang —
// ends only the child, and the host reports it.
//
// The child inherits the challenge already built, loads the module, solves,
// and streams its outcome to the parent over a pipe: each record is a tag
// byte, a 64-bit little-endian payload length, then the payload. The child's
// standard output and error are captured too (fuel exhaustion prints the
// runtime signature there).
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/formats/challenge_value.h"
#include "host/run/module.h"
#include "host/run/solve_status.h"

namespace velk::host {

// "SIGSEGV" and the like; "signal N" for a number without a name.
std::string signal_name(int signal_number);

struct IsolatedSolveRequest {
    std::string module_path;
    std::optional<int64_t> fuel;
    std::optional<std::string> hyperparameters;
    std::optional<double> timeout_seconds;
};

struct IsolatedOutcome {
    SolveStatus status = SolveStatus::Unknown;
    // Every report that reached the host, in order, up to the child's end.
    std::vector<std::vector<uint8_t>> reports;
    // The module's error message, or why the child could not solve.
    std::optional<std::string> error;
    // True when the child failed before calling entry_point (the module
    // could not be loaded, say): a fault of the set-up, not of the solve.
    bool setup_failed = false;
    // The metering figures before the call, and after it: when it returned,
    // or at the process's exit when the module ended it.
    std::optional<MeteringFigures> before;
    std::optional<MeteringFigures> after;
    // The signature the module printed when its fuel ran out.
    std::optional<uint64_t> printed_signature;
    std::optional<int> signal_number;
    // From fork to reaping, seen by the parent.
    double wall_seconds = 0;
    // The entry_point call alone, timed in the child; absent unless it returned.
    std::optional<double> call_seconds;
    // What the child wrote on standard error (the module's failure reports).
    std::string diagnostics;

    // Fuel charged during the call, when both figures are known.
    std::optional<uint64_t> fuel_used() const;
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

    // The outcome, once advance() has returned true; `challenge` is the one
    // solved, against which the parent checks the last report.
    IsolatedOutcome outcome(const ChallengeValue &challenge) const;

private:
    struct Stream {
        int fd = -1;
        std::string data;
        size_t limit = 0;
        bool keep_tail = false;
    };
    void drain(Stream &stream);

    pid_t pid_ = -1;
    // A process descriptor of the child (-1 where the kernel has none).
    int exit_fd_ = -1;
    bool reaped_ = false;
    bool timed_out_ = false;
    int wait_status_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    double wall_seconds_ = 0;
    Stream records_, output_, diagnostics_;
};

// Runs one isolated solve to its end.
IsolatedOutcome run_isolated(const ChallengeValue &challenge, const IsolatedSolveRequest &request);

}  // namespace velk::host
