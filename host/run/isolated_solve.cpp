#include "host/run/isolated_solve.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include "host/run/allocator.h"
#include "host/run/solve.h"

namespace velk::host {

namespace {

// --- child side ---------------------------------------------------------

// What exit() and the allocator's failure handler reach in the child.
const RecordWriter *child_records = nullptr;
Module *child_module = nullptr;
bool call_in_progress = false;

// Exit status of a child whose request the memory limit refused; the
// record it wrote first is what the parent goes by.
constexpr int kMemoryRefusedStatus = 86;

// Runs inside exit() when the module ends the process during the call.
void report_figures_at_exit() {
    if (call_in_progress && child_module != nullptr)
        child_records->figures(RecordTag::AtExit, child_module->figures());
}

[[noreturn]] void report_memory_refused(size_t size, size_t align) {
    report_figures_at_exit();
    child_records->memory_refused(size, align);
    _exit(kMemoryRefusedStatus);
}

[[noreturn]] void run_child(const ChallengeValue &challenge, const IsolatedSolveRequest &request,
                            int records, int output, int diagnostics, pid_t parent) {
    // Die with the parent; and stay out of the terminal's process group, so
    // that Ctrl-C reaches the parent, which ends its children itself.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1);
    setpgid(0, 0);
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);

    // The record pipe must not be one of the descriptors replaced below.
    int record_fd = records < 3 ? fcntl(records, F_DUPFD, 3) : records;
    int null_input = open("/dev/null", O_RDONLY);
    if (null_input >= 0) dup2(null_input, STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    dup2(diagnostics, STDERR_FILENO);

    // Only the three standard streams and the record pipe stay open: the
    // pipes of sibling solves, inherited from the parent, are closed.
    close_range(3, static_cast<unsigned>(record_fd) - 1, 0);
    close_range(static_cast<unsigned>(record_fd) + 1, ~0u, 0);

    // The one thread of the process, as after any fork(); the module starts none.
    count_in_this_thread_only();
    RecordWriter writer(record_fd);
    child_records = &writer;
    if (request.memory_limit) {
        set_allocation_limit(*request.memory_limit);
        set_alloc_error_handler(report_memory_refused);
    }
    try {
        Module module(request.module_path);
        child_module = &module;
        std::atexit(report_figures_at_exit);
        if (request.fuel) module.set_fuel(*request.fuel);
        SolveRequest solve_request;
        solve_request.challenge = &challenge;
        solve_request.hyperparameters = request.hyperparameters;
        solve_request.time_phases = request.time_phases;
        solve_request.on_report = [&writer](const std::vector<uint8_t> &variables) {
            writer.write(RecordTag::Report, variables.data(), variables.size());
        };
        writer.figures(RecordTag::Before, module.figures());
        call_in_progress = true;
        SolveOutcome outcome = solve(module, solve_request);
        call_in_progress = false;
        if (outcome.error) writer.message(RecordTag::Error, *outcome.error);
        if (request.time_phases) writer.phases(outcome.setup_seconds, outcome.search_seconds);
        writer.figures(RecordTag::After, outcome.after, outcome.call_seconds);
    } catch (const std::bad_alloc &) {
        // The host's own copies (the boundary challenge) did not fit.
        writer.memory_refused(0, 0);
    } catch (const std::exception &error) {
        writer.message(RecordTag::SetupFailed, error.what());
    }
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(0);
}

// --- parent side --------------------------------------------------------

void make_pipe(int fds[2]) {
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw SolveStartError(std::string("cannot create a pipe for a solve process: ") +
                              std::strerror(errno) + ".");
}

constexpr size_t kReadChunk = size_t{1} << 16;

}  // namespace

IsolatedSolve::IsolatedSolve(const ChallengeValue &challenge, const IsolatedSolveRequest &request)
    : memory_limit_(request.memory_limit.value_or(0)), read_buffer_(kReadChunk) {
    int records[2], output[2] = {-1, -1}, diagnostics[2] = {-1, -1};
    make_pipe(records);
    auto close_all = [&] {
        for (int fd :
             {records[0], records[1], output[0], output[1], diagnostics[0], diagnostics[1]})
            if (fd >= 0) close(fd);
    };
    try {
        make_pipe(output);
        make_pipe(diagnostics);
    } catch (...) {
        close_all();
        throw;
    }
    // Buffered text of the parent would otherwise be written twice.
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t parent = getpid();
    start_ = std::chrono::steady_clock::now();
    pid_ = fork();
    if (pid_ < 0) {
        int error = errno;
        close_all();
        throw SolveStartError(std::string("cannot start a solve process: ") + std::strerror(error) +
                              ".");
    }
    if (pid_ == 0) {
        close(records[0]);
        close(output[0]);
        close(diagnostics[0]);
        run_child(challenge, request, records[1], output[1], diagnostics[1], parent);
    }
    close(records[1]);
    close(output[1]);
    close(diagnostics[1]);
    records_ = Stream{records[0], {}, SIZE_MAX, false};
    // The signature line comes last; the failure reports first.
    output_ = Stream{output[0], {}, size_t{1} << 16, true};
    diagnostics_ = Stream{diagnostics[0], {}, size_t{1} << 16, false};
    for (Stream *stream : {&records_, &output_, &diagnostics_})
        fcntl(stream->fd, F_SETFL, fcntl(stream->fd, F_GETFL) | O_NONBLOCK);
    // Readable once the child has ended, whoever holds its pipes.
    exit_fd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    if (request.timeout_seconds) {
        auto limit = std::chrono::duration<double>(*request.timeout_seconds);
        deadline_ = start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(limit);
    }
}

IsolatedSolve::~IsolatedSolve() {
    if (!reaped_) {
        kill(pid_, SIGKILL);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {}
    }
    for (Stream *stream : {&records_, &output_, &diagnostics_})
        if (stream->fd >= 0) close(stream->fd);
    if (exit_fd_ >= 0) close(exit_fd_);
}

void IsolatedSolve::add_poll_entries(std::vector<pollfd> &entries) const {
    for (const Stream *stream : {&records_, &output_, &diagnostics_})
        if (stream->fd >= 0) entries.push_back(pollfd{stream->fd, POLLIN, 0});
    if (exit_fd_ >= 0 && !reaped_) entries.push_back(pollfd{exit_fd_, POLLIN, 0});
}

int IsolatedSolve::poll_timeout_ms() const {
    if (reaped_) return 0;
    // Without a process descriptor the child's end is noticed by looking
    // again every so often: its pipes may outlive it (a grandchild holding them).
    int limit = exit_fd_ >= 0 ? -1 : 50;
    if (deadline_ && !timed_out_) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        *deadline_ - std::chrono::steady_clock::now())
                        .count();
        int until_deadline =
            left <= 0 ? 0 : static_cast<int>(std::min<long long>(left + 1, 1 << 30));
        limit = limit < 0 ? until_deadline : std::min(limit, until_deadline);
    }
    return limit;
}

void IsolatedSolve::drain(Stream &stream) {
    if (stream.fd < 0) return;
    while (true) {
        ssize_t got = read(stream.fd, read_buffer_.data(), read_buffer_.size());
        if (got > 0) {
            stream.data.append(read_buffer_.data(), static_cast<size_t>(got));
            if (stream.data.size() > stream.limit) {
                if (stream.keep_tail)
                    stream.data.erase(0, stream.data.size() - stream.limit);
                else
                    stream.data.resize(stream.limit);
            }
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        close(stream.fd);
        stream.fd = -1;
        return;
    }
}

void IsolatedSolve::drain_all() {
    drain(records_);
    drain(output_);
    drain(diagnostics_);
}

void IsolatedSolve::reap(bool wait) {
    pid_t done;
    do {
        done = waitpid(pid_, &wait_status_, wait ? 0 : WNOHANG);
    } while (done < 0 && errno == EINTR);
    if (done != pid_) return;
    reaped_ = true;
    wall_seconds_ =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    // Everything the child wrote is in its pipes by now.
    drain_all();
}

bool IsolatedSolve::advance() {
    if (reaped_) return true;
    drain_all();
    if (deadline_ && !timed_out_ && std::chrono::steady_clock::now() >= *deadline_) {
        timed_out_ = true;
        kill(pid_, SIGKILL);
    }
    reap(timed_out_);
    return reaped_;
}

void IsolatedSolve::cancel() {
    if (!reaped_) kill(pid_, SIGKILL);
}

void IsolatedSolve::interrupt() {
    if (reaped_) return;
    interrupted_ = true;
    kill(pid_, SIGKILL);
    reap(true);
}

IsolatedOutcome IsolatedSolve::outcome(const ChallengeValue &challenge) const {
    ChildEnd end;
    end.records = records_.data;
    end.wait_status = wait_status_;
    end.timed_out = timed_out_;
    end.interrupted = interrupted_;
    end.output = output_.data;
    end.diagnostics = diagnostics_.data;
    end.wall_seconds = wall_seconds_;
    end.memory_limit = memory_limit_;
    return classify_outcome(end, challenge);
}

IsolatedOutcome run_isolated(const ChallengeValue &challenge, const IsolatedSolveRequest &request,
                             const InterruptGuard *interrupts) {
    IsolatedSolve solve(challenge, request);
    std::vector<pollfd> entries;
    while (!solve.advance()) {
        if (interrupts != nullptr && interrupts->interrupted()) {
            solve.interrupt();
            break;
        }
        entries.clear();
        if (interrupts != nullptr) entries.push_back(pollfd{interrupts->fd(), POLLIN, 0});
        solve.add_poll_entries(entries);
        if (poll(entries.data(), entries.size(), solve.poll_timeout_ms()) < 0 && errno != EINTR)
            throw std::runtime_error(std::string("cannot wait for the solve process: ") +
                                     std::strerror(errno) + ".");
    }
    return solve.outcome(challenge);
}

}  // namespace velk::host
