// One run of an external solver: a program started without a shell, in a
// process group of its own, its standard output read as it comes (in the
// satisfiability competition's form, bounded), its time and memory
// limits enforced, the whole group ended with it.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/external/competition_output.h"
#include "host/external/external_outcome.h"
#include "host/formats/challenge_value.h"

namespace velk::host {

// The most a run may print on standard output before it is cut and ended.
constexpr uint64_t kExternalOutputLimit = uint64_t{64} << 20;

struct ExternalRunRequest {
    // The file to execute (resolve_solver_program), and its arguments, the
    // first being the program as the command names it.
    std::string program;
    std::vector<std::string> arguments;
    std::optional<double> timeout_seconds;
    // The resident memory the solver's process may hold; velk samples it
    // and ends the run past it.
    std::optional<uint64_t> memory_limit;
    uint64_t output_limit = kExternalOutputLimit;
};

// The program could not be executed (not an executable of this machine,
// say): every run of the command would fail alike.
class SolverExecError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ExternalSolve {
public:
    // Starts the program; `num_variables` (the instance's) bounds the
    // literals of its model. Throws SolveStartError (isolated_solve.h) when
    // the system refuses a pipe or a process, SolverExecError when the
    // program cannot be executed.
    ExternalSolve(const ExternalRunRequest &request, uint64_t num_variables);
    ExternalSolve(const ExternalSolve &) = delete;
    ExternalSolve &operator=(const ExternalSolve &) = delete;
    // Kills the process group and reaps a child still running.
    ~ExternalSolve();

    void add_poll_entries(std::vector<pollfd> &entries) const;
    // How long a poll may wait before this run needs attention, in
    // milliseconds; -1 for no limit.
    int poll_timeout_ms() const;
    // Reads what the solver printed, enforces the limits and reaps it when
    // it is done; never blocks for long. True once it has finished.
    bool advance();
    // Kills the run now (its outcome is then of no use).
    void cancel();
    // Kills and reaps the run: the outcome is then `interrupted`.
    void interrupt();

    // The outcome, once advance() has returned true or interrupt() was
    // called; `challenge` is the instance's, named `instance_name`.
    ExternalOutcome outcome(const ChallengeValue &challenge,
                            const std::string &instance_name) const;

private:
    void read_output();
    void read_diagnostics();
    void check_memory();
    void kill_group();
    void reap(bool wait);

    pid_t pid_ = -1;
    int exit_fd_ = -1;
    int output_fd_ = -1;
    int diagnostics_fd_ = -1;
    bool reaped_ = false;
    ExternalEnd end_;
    std::string diagnostics_head_;
    std::optional<uint64_t> memory_limit_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point next_memory_sample_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    CompetitionOutputReader reader_;
    std::vector<char> read_buffer_;
};

}  // namespace velk::host
