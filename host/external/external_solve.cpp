#include "host/external/external_solve.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/formats/escaped_text.h"
#include "host/run/isolated_solve.h"

namespace velk::host {

namespace {

constexpr size_t kReadChunk = size_t{1} << 16;
// What is kept of the solver's standard error: its first line is quoted
// when it fails without a status line; the rest is read and dropped.
constexpr size_t kDiagnosticsHead = 4096;
constexpr size_t kQuotedDiagnostic = 200;
constexpr auto kMemorySampleInterval = std::chrono::milliseconds(100);

[[noreturn]] void run_child(const ExternalRunRequest &request, char *const *argv, int output,
                            int diagnostics, int exec_error, pid_t parent) {
    // Only async-signal-safe calls from here to the exec: the parent may
    // hold locks of other threads. Its own process group, so that the run
    // and whatever it starts end together and Ctrl-C reaches velk alone.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    int null_input = open("/dev/null", O_RDONLY);
    if (null_input >= 0) dup2(null_input, STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    dup2(diagnostics, STDERR_FILENO);
    // The error pipe closes on exec; every other descriptor of velk (other
    // runs' pipes) closes now.
    int keep = exec_error < 3 ? fcntl(exec_error, F_DUPFD_CLOEXEC, 3) : exec_error;
    close_range(3, static_cast<unsigned>(keep) - 1, 0);
    close_range(static_cast<unsigned>(keep) + 1, ~0u, 0);
    execv(request.program.c_str(), argv);
    int error = errno;
    ssize_t written = write(keep, &error, sizeof error);
    (void)written;
    _exit(127);
}

void make_pipe(int fds[2]) {
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw SolveStartError(std::string("cannot create a pipe for a solver process: ") +
                              std::strerror(errno) + ".");
}

// The resident set of process `pid` in bytes, 0 when it cannot be read.
uint64_t resident_bytes(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/statm", static_cast<int>(pid));
    FILE *file = std::fopen(path, "re");
    if (file == nullptr) return 0;
    unsigned long long size = 0, resident = 0;
    int read = std::fscanf(file, "%llu %llu", &size, &resident);
    std::fclose(file);
    if (read != 2) return 0;
    return resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace

ExternalSolve::ExternalSolve(const ExternalRunRequest &request, uint64_t num_variables)
    : memory_limit_(request.memory_limit),
      reader_(num_variables, request.output_limit),
      read_buffer_(kReadChunk) {
    // The argument vector is built before the fork: the child may not allocate.
    std::vector<char *> argv;
    for (const std::string &argument : request.arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);

    int output[2] = {-1, -1}, diagnostics[2] = {-1, -1}, exec_error[2] = {-1, -1};
    auto close_all = [&] {
        for (int fd :
             {output[0], output[1], diagnostics[0], diagnostics[1], exec_error[0], exec_error[1]})
            if (fd >= 0) close(fd);
    };
    try {
        make_pipe(output);
        make_pipe(diagnostics);
        make_pipe(exec_error);
    } catch (...) {
        close_all();
        throw;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t parent = getpid();
    start_ = std::chrono::steady_clock::now();
    pid_ = fork();
    if (pid_ < 0) {
        int error = errno;
        close_all();
        throw SolveStartError(std::string("cannot start a solver process: ") +
                              std::strerror(error) + ".");
    }
    if (pid_ == 0) {
        close(output[0]);
        close(diagnostics[0]);
        close(exec_error[0]);
        run_child(request, argv.data(), output[1], diagnostics[1], exec_error[1], parent);
    }
    // Also here, so that the group exists before the parent may signal it.
    setpgid(pid_, pid_);
    close(output[1]);
    close(diagnostics[1]);
    close(exec_error[1]);
    // The error pipe closes at a successful exec, or brings the exec's errno.
    int exec_errno = 0;
    ssize_t got;
    do {
        got = read(exec_error[0], &exec_errno, sizeof exec_errno);
    } while (got < 0 && errno == EINTR);
    close(exec_error[0]);
    output_fd_ = output[0];
    diagnostics_fd_ = diagnostics[0];
    if (got == static_cast<ssize_t>(sizeof exec_errno)) {
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {}
        reaped_ = true;
        throw SolverExecError("cannot execute the solver program " + escaped(request.program) +
                              ": " + std::strerror(exec_errno) + ".");
    }
    for (int fd : {output_fd_, diagnostics_fd_})
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    exit_fd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    next_memory_sample_ = start_;
    if (request.timeout_seconds) {
        auto limit = std::chrono::duration<double>(*request.timeout_seconds);
        deadline_ = start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(limit);
    }
}

ExternalSolve::~ExternalSolve() {
    if (!reaped_) {
        kill_group();
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {}
    }
    for (int fd : {output_fd_, diagnostics_fd_, exit_fd_})
        if (fd >= 0) close(fd);
}

void ExternalSolve::add_poll_entries(std::vector<pollfd> &entries) const {
    for (int fd : {output_fd_, diagnostics_fd_})
        if (fd >= 0) entries.push_back(pollfd{fd, POLLIN, 0});
    if (exit_fd_ >= 0 && !reaped_) entries.push_back(pollfd{exit_fd_, POLLIN, 0});
}

int ExternalSolve::poll_timeout_ms() const {
    if (reaped_) return 0;
    auto now = std::chrono::steady_clock::now();
    auto until = [&now](std::chrono::steady_clock::time_point when) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - now).count();
        return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left + 1, 1 << 30));
    };
    // Without a process descriptor the end is noticed by looking again
    // every so often: the pipes may outlive the process.
    int limit = exit_fd_ >= 0 ? -1 : 50;
    auto sooner = [&limit](int other) { limit = limit < 0 ? other : std::min(limit, other); };
    if (deadline_ && !end_.timed_out) sooner(until(*deadline_));
    if (memory_limit_) sooner(until(next_memory_sample_));
    return limit;
}

void ExternalSolve::read_output() {
    while (output_fd_ >= 0) {
        ssize_t got = read(output_fd_, read_buffer_.data(), read_buffer_.size());
        if (got > 0) {
            if (!reader_.feed(std::string_view(read_buffer_.data(), size_t(got))) &&
                !end_.output_cut) {
                end_.output_cut = true;
                kill_group();
            }
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        close(output_fd_);
        output_fd_ = -1;
    }
}

void ExternalSolve::read_diagnostics() {
    while (diagnostics_fd_ >= 0) {
        ssize_t got = read(diagnostics_fd_, read_buffer_.data(), read_buffer_.size());
        if (got > 0) {
            size_t room = kDiagnosticsHead - std::min(kDiagnosticsHead, diagnostics_head_.size());
            diagnostics_head_.append(read_buffer_.data(), std::min(room, size_t(got)));
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        close(diagnostics_fd_);
        diagnostics_fd_ = -1;
    }
}

void ExternalSolve::check_memory() {
    if (!memory_limit_ || end_.memory_exceeded) return;
    auto now = std::chrono::steady_clock::now();
    if (now < next_memory_sample_) return;
    next_memory_sample_ = now + kMemorySampleInterval;
    if (resident_bytes(pid_) > *memory_limit_) {
        end_.memory_exceeded = true;
        kill_group();
    }
}

void ExternalSolve::kill_group() { kill(-pid_, SIGKILL); }

void ExternalSolve::reap(bool wait) {
    int status = 0;
    struct rusage usage {};
    pid_t done;
    do {
        done = wait4(pid_, &status, wait ? 0 : WNOHANG, &usage);
    } while (done < 0 && errno == EINTR);
    if (done != pid_) return;
    reaped_ = true;
    end_.wait_status = status;
    end_.wall_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    end_.cpu_seconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    end_.peak_memory_bytes = static_cast<uint64_t>(usage.ru_maxrss) * 1024;
    // A peak past the limit between two samples counts as well.
    if (memory_limit_ && end_.peak_memory_bytes > *memory_limit_) end_.memory_exceeded = true;
    // Whatever the run started and left behind ends with it. Its group is
    // still its own: the kernel does not reuse an identifier that names a
    // group with members.
    end_.descendants_killed = kill(-pid_, SIGKILL) == 0;
    // What the process wrote is in its pipes by now; a descendant's
    // further writes (it is being killed) are not waited for.
    read_output();
    read_diagnostics();
    for (int *fd : {&output_fd_, &diagnostics_fd_})
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    reader_.finish();
    std::string_view first_line(diagnostics_head_);
    first_line = first_line.substr(0, std::min(first_line.find('\n'), kQuotedDiagnostic));
    end_.first_diagnostic = escaped(first_line);
}

bool ExternalSolve::advance() {
    if (reaped_) return true;
    read_output();
    read_diagnostics();
    check_memory();
    if (deadline_ && !end_.timed_out && std::chrono::steady_clock::now() >= *deadline_) {
        end_.timed_out = true;
        kill_group();
    }
    reap(end_.timed_out || end_.memory_exceeded || end_.output_cut);
    return reaped_;
}

void ExternalSolve::cancel() {
    if (!reaped_) kill_group();
}

void ExternalSolve::interrupt() {
    if (reaped_) return;
    end_.interrupted = true;
    kill_group();
    reap(true);
}

ExternalOutcome ExternalSolve::outcome(const ChallengeValue &challenge,
                                       const std::string &instance_name) const {
    return classify_external_outcome(end_, reader_.answer(), challenge, instance_name);
}

}  // namespace velk::host
