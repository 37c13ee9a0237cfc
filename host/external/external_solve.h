// One run of an external solver in the solve pool: a program started
// without a shell, in a process group of its own (child_process.h), its
// standard output read as it comes in the satisfiability competition's
// form and bounded, its time and memory limits enforced, the whole group
// ended with it.
#pragma once

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/external/external_outcome.h"
#include "host/external/solver_command.h"
#include "host/formats/challenge_value.h"
#include "host/formats/competition_output.h"
#include "host/supervise/child_process.h"
#include "host/supervise/solve_pool.h"

namespace velk::host {

// The most a run may print on standard output before it is cut and ended,
// for an instance of `num_variables`: 64 MiB, and room for the model twice
// over (a literal and its blank take at most 12 bytes), so that a model of
// any instance fits whatever the solver prints beside it.
constexpr uint64_t kExternalOutputLimit = uint64_t{64} << 20;
constexpr uint64_t external_output_limit(uint64_t num_variables) {
    constexpr uint64_t kBytesPerVariable = 2 * 12;
    return num_variables > (UINT64_MAX - kExternalOutputLimit) / kBytesPerVariable
               ? UINT64_MAX
               : kExternalOutputLimit + kBytesPerVariable * num_variables;
}

struct ExternalRunRequest {
    // The file to execute (resolve_solver_program), and its arguments, the
    // first being the program as the command names it.
    std::string program;
    std::vector<std::string> arguments;
    std::optional<double> timeout_seconds;
    // The resident memory the run's process tree may hold at once beyond
    // the pages of velk its first process starts with (which the program
    // drops at exec): its keeper (run_keeper.h) samples the tree every
    // kKeeperSampleMs and takes the kernel's peak of each process at the
    // end, and ends the run (status memory_limit) past it. Each program
    // may commit at most kUntouchedRoom more (limit_committed_memory).
    std::optional<uint64_t> memory_limit;
    // The CPU seconds the run's whole process tree may use.
    std::optional<double> cpu_limit_seconds;
    uint64_t output_limit = kExternalOutputLimit;
    // The file the solver reads on standard input ({stdin}); none leaves
    // it /dev/null.
    std::optional<std::string> standard_input;
    // Variables set in its environment beyond velk's own, NAME=VALUE.
    std::vector<std::string> environment;
    // How its output says more than the competition's lines (a profile's).
    std::shared_ptr<const OutputPatterns> patterns;
};

class ExternalSolve : public SupervisedChild {
public:
    // Starts the program; `num_variables` (the instance's) bounds the
    // literals of its model. Throws SupervisionError when the system
    // refuses a pipe or a process.
    ExternalSolve(const ExternalRunRequest &request, uint64_t num_variables);

    void add_poll_entries(std::vector<pollfd> &entries) const override;
    int poll_timeout_ms() const override;
    bool advance() override;
    void interrupt() override;
    pid_t process_id() const override { return child_.process_id(); }
    void note_descendants_killed() override { child_.note_descendants_killed(); }
    bool holds_process(pid_t pid) const override { return child_.holds_process(pid); }
    void blame_signal(int signal_number, pid_t sender) override {
        child_.blame_signal(signal_number, sender);
    }

    // The outcome, once advance() has returned true or interrupt() was
    // called; `challenge` is the instance's, named `instance_name`. A
    // program that could not be executed (gone, or no longer executable:
    // the campaign checked it at its start) is an `error` saying why.
    ExternalOutcome outcome(const ChallengeValue &challenge,
                            const std::string &instance_name) const;

private:
    std::string program_;
    // What the child hands to exec, built before the fork: the child may
    // not allocate.
    std::vector<std::string> arguments_;
    std::vector<char *> argv_;
    std::optional<std::string> standard_input_;
    std::vector<std::string> environment_;
    std::vector<char *> envp_;
    CompetitionOutputReader reader_;
    // Declared last: its child feeds the reader above.
    ChildProcess child_;
};

}  // namespace velk::host
