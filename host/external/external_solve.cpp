/*
 * Runs one solver program as a supervised child and turns its end into an ExternalOutcome. The
 * constructor prepares arguments and environment, then starts the child, whose standard output is
 * fed piece by piece to the reader. The polling methods pass straight through to the child. Once
 * the run is over, outcome() combines the child's end with the reader's answer and hands both to
 * classify_external_outcome. A failed exec is told from a solver's own exit by the errno the child
 * leaves on its record pipe.
 */
#include "host/external/external_solve.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/formats/escaped_text.h"
#include "host/run/memory_limit.h"

namespace velk::host {

namespace {

// The exit status of a child whose exec failed; its record pipe then holds
// the exec's errno.
constexpr int kExecFailedStatus = 127;
// Of the solver's standard error, the first line is quoted when it fails
// without a status line.
constexpr size_t kQuotedDiagnostic = 200;

// The body holds references to `program` and `standard_input` and the raw argv and envp pointers,
// so these must stay valid until the child has started. The constructor passes its own members for
// that reason.
ChildStart exec_start(const ExternalRunRequest &request, const std::string &program,
                      char *const *argv, char *const *envp,
                      const std::optional<std::string> &standard_input,
                      const std::function<bool(std::string_view)> &sink) {
    ChildStart start;
    std::optional<uint64_t> memory_limit = request.memory_limit;
    start.body = [&program, argv, envp, &standard_input, memory_limit](int records_fd) {
        // The record pipe closes at a successful exec, or brings its errno.
        fcntl(records_fd, F_SETFD, FD_CLOEXEC);
        // Zero means nothing has failed yet. A failure to open or duplicate the input skips the
        // exec and is reported the same way as a failed exec.
        int error = 0;
        if (standard_input) {
            int fd = open(standard_input->c_str(), O_RDONLY);
            if (fd < 0 || dup2(fd, STDIN_FILENO) < 0) error = errno;
            // If descriptor 0 was closed, open may return 0 itself; closing it then would take
            // away the input just set up.
            if (fd > STDIN_FILENO) close(fd);
        }
        if (error == 0) {
            // Last before exec: velk's copy in this process may hold more.
            if (memory_limit) limit_committed_memory(*memory_limit);
            execve(program.c_str(), argv, envp);
            // Reached only when execve failed, since on success it does not return.
            error = errno;
        }
        ssize_t written = write(records_fd, &error, sizeof error);
        (void)written;
        // _exit rather than exit, so that exit handlers and stdio buffers inherited from velk are
        // not run or flushed a second time in the child.
        _exit(kExecFailedStatus);
    };
    start.timeout_seconds = request.timeout_seconds;
    start.memory_limit = request.memory_limit.value_or(0);
    start.limits.resident_bytes = request.memory_limit;
    start.limits.cpu_seconds = request.cpu_limit_seconds;
    start.output_sink = sink;
    return start;
}

// velk's environment with `additions` (NAME=VALUE) in place of the
// variables of those names.
std::vector<std::string> solver_environment(const std::vector<std::string> &additions) {
    std::vector<std::string> environment;
    for (char **entry = environ; *entry != nullptr; ++entry) {
        std::string_view variable(*entry);
        bool replaced = false;
        for (const std::string &addition : additions) {
            size_t name = addition.find('=');
            // Compares the name together with its '=', so an addition PATH=x replaces PATH=y but
            // not PATHEXT=z: the first 5 characters are "PATH=" against "PATHE". Each addition
            // must contain an '=': without one, name + 1 wraps to 0 and the empty prefixes match
            // every variable.
            if (variable.substr(0, name + 1) == std::string_view(addition).substr(0, name + 1))
                replaced = true;
        }
        if (!replaced) environment.emplace_back(variable);
    }
    environment.insert(environment.end(), additions.begin(), additions.end());
    return environment;
}

// The pointers lead into the strings of `arguments`, which must neither change nor move while the
// result is in use. The closing null is the end marker execve requires.
std::vector<char *> argument_vector(std::vector<std::string> &arguments) {
    std::vector<char *> argv;
    for (std::string &argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    return argv;
}

}  // namespace

// Members are initialized in declaration order, so argv_ and envp_ can point into arguments_ and
// environment_, and the reader exists before the child starts. The sink captures `this`, and short
// strings keep their text inside the object, so it must stay at its address.
ExternalSolve::ExternalSolve(const ExternalRunRequest &request, uint64_t num_variables)
    : program_(request.program),
      arguments_(request.arguments),
      argv_(argument_vector(arguments_)),
      standard_input_(request.standard_input),
      environment_(solver_environment(request.environment)),
      envp_(argument_vector(environment_)),
      reader_(num_variables, request.output_limit, "a solver's model", request.patterns),
      child_(exec_start(request, program_, argv_.data(), envp_.data(), standard_input_,
                        [this](std::string_view piece) { return reader_.feed(piece); })) {}

void ExternalSolve::add_poll_entries(std::vector<pollfd> &entries) const {
    child_.add_poll_entries(entries);
}

int ExternalSolve::poll_timeout_ms() const { return child_.poll_timeout_ms(); }

bool ExternalSolve::advance() { return child_.advance(); }

void ExternalSolve::interrupt() { child_.interrupt(); }

ExternalOutcome ExternalSolve::outcome(const ChallengeValue &challenge,
                                       const std::string &instance_name) const {
    ChildEnd child = child_.end();
    ExternalEnd end;
    int exec_errno = 0;
    // Status 127 alone is not proof, as a solver may exit with it too. After a successful exec the
    // record pipe has closed without an errno, so a record of exactly that size marks the failure.
    if (WIFEXITED(child.wait_status) && WEXITSTATUS(child.wait_status) == kExecFailedStatus &&
        child.records.size() == sizeof exec_errno) {
        std::memcpy(&exec_errno, child.records.data(), sizeof exec_errno);
        end.start_failure = "velk could not execute the solver program " + escaped(program_) +
                            ": " + std::strerror(exec_errno);
    }
    // Finishes a copy, because this method is const; reader_ stays as it was, and a second call
    // gives the same answer.
    CompetitionOutputReader reader = reader_;
    reader.finish();
    end.wait_status = child.wait_status;
    end.interrupted = child.interrupted;
    end.timed_out = child.timed_out;
    end.output_cut = reader.answer().cut;
    end.descendants_killed = child.descendants_killed;
    end.wall_seconds = child.wall_seconds;
    end.cpu_seconds = child.cpu_seconds;
    // The tree's at once where the keeper's samples saw more than one
    // process's peak.
    end.peak_memory_bytes = std::max(child.peak_rss_bytes, child.peak_tree_resident_bytes);
    // limit_met holds a single value, so memory_exceeded and cpu_limited are never both set here.
    end.memory_exceeded = child.limit_met == LimitMet::Resident;
    end.cpu_limited = child.limit_met == LimitMet::Cpu;
    end.processes = child.processes;
    end.signal_from_run = child.signal_from_run;
    end.signal_sender = child.signal_sender;
    end.supervisor_lost = child.supervisor_lost;
    std::string_view first_line(child.diagnostics);
    // Takes the text up to the first newline, or at most 200 bytes: "oops\nmore" gives "oops".
    // Without a newline find returns npos and the bound applies. The cut comes before escaping, so
    // the escaped text may be longer.
    end.first_diagnostic =
        escaped(first_line.substr(0, std::min(first_line.find('\n'), kQuotedDiagnostic)));
    return classify_external_outcome(end, reader.answer(), challenge, instance_name);
}

}  // namespace velk::host
