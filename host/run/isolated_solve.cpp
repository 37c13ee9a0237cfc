#include "host/run/isolated_solve.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "host/run/solve.h"

namespace velk::host {

namespace {

// Exit status with which the module ends the process when its fuel runs out.
constexpr int kFuelExhaustedStatus = 87;
constexpr char kSignatureLine[] = "Runtime signature: ";

// Record tags of the child-to-parent stream.
enum Tag : char {
    kSetupFailed = 'S',  // message: the child could not start the call
    kBefore = 'B',       // figures before the call
    kReport = 'R',       // one report's variable bytes
    kError = 'E',        // message of the error entry_point returned
    kAfter = 'A',        // figures after the call, then its seconds as a double
    kAtExit = 'X',       // figures when the process exits during the call
};

// --- child side ---------------------------------------------------------

int record_fd = -1;
Module *child_module = nullptr;
bool call_in_progress = false;

void write_all(const void *data, size_t size) {
    const char *bytes = static_cast<const char *>(data);
    while (size > 0) {
        ssize_t written = write(record_fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        // The parent is gone: nobody is left to report to.
        if (written <= 0) _exit(1);
        bytes += written;
        size -= static_cast<size_t>(written);
    }
}

void write_record(Tag tag, const void *payload, uint64_t size) {
    char header[9];
    header[0] = tag;
    for (int i = 0; i < 8; ++i) header[1 + i] = static_cast<char>(size >> (8 * i) & 0xff);
    write_all(header, sizeof header);
    write_all(payload, size);
}

void write_figures(Tag tag, const MeteringFigures &figures, const double *seconds = nullptr) {
    char payload[48];
    uint64_t words[5] = {static_cast<uint64_t>(figures.fuel_remaining), figures.runtime_signature,
                         figures.total_memory_usage,
                         static_cast<uint64_t>(figures.curr_memory_usage),
                         static_cast<uint64_t>(figures.max_memory_usage)};
    std::memcpy(payload, words, sizeof words);
    size_t size = sizeof words;
    if (seconds != nullptr) {
        std::memcpy(payload + size, seconds, sizeof *seconds);
        size += sizeof *seconds;
    }
    write_record(tag, payload, size);
}

void write_message(Tag tag, const std::string &message) {
    write_record(tag, message.data(), message.size());
}

// Runs inside exit() when the module ends the process during the call.
void report_figures_at_exit() {
    if (call_in_progress && child_module != nullptr)
        write_figures(kAtExit, child_module->figures());
}

[[noreturn]] void run_child(const ChallengeValue &challenge, const IsolatedSolveRequest &request,
                            int records, int output, int diagnostics, pid_t parent) {
    // Die with the parent; and stay out of the terminal's process group, so
    // that Ctrl-C reaches the parent, which ends its children itself.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1);
    setpgid(0, 0);
    signal(SIGINT, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);

    // The record pipe must not be one of the descriptors replaced below.
    record_fd = records < 3 ? fcntl(records, F_DUPFD, 3) : records;
    int null_input = open("/dev/null", O_RDONLY);
    if (null_input >= 0) dup2(null_input, STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    dup2(diagnostics, STDERR_FILENO);

    // Only the three standard streams and the record pipe stay open: the
    // pipes of sibling solves, inherited from the parent, are closed.
    close_range(3, static_cast<unsigned>(record_fd) - 1, 0);
    close_range(static_cast<unsigned>(record_fd) + 1, ~0u, 0);

    try {
        Module module(request.module_path);
        child_module = &module;
        std::atexit(report_figures_at_exit);
        if (request.fuel) module.set_fuel(*request.fuel);
        SolveRequest solve_request;
        solve_request.challenge = &challenge;
        solve_request.hyperparameters = request.hyperparameters;
        solve_request.on_report = [](const std::vector<uint8_t> &variables) {
            write_record(kReport, variables.data(), variables.size());
        };
        write_figures(kBefore, module.figures());
        call_in_progress = true;
        SolveOutcome outcome = solve(module, solve_request);
        call_in_progress = false;
        if (outcome.error) write_message(kError, *outcome.error);
        write_figures(kAfter, outcome.after, &outcome.call_seconds);
    } catch (const std::exception &error) {
        write_message(kSetupFailed, error.what());
    }
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(0);
}

// --- parent side --------------------------------------------------------

uint64_t read_u64(const char *bytes) {
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value |= uint64_t{static_cast<uint8_t>(bytes[i])} << (8 * i);
    return value;
}

MeteringFigures read_figures(const char *bytes) {
    return MeteringFigures{static_cast<int64_t>(read_u64(bytes)), read_u64(bytes + 8),
                           read_u64(bytes + 16), static_cast<int64_t>(read_u64(bytes + 24)),
                           static_cast<int64_t>(read_u64(bytes + 32))};
}

// The signature in the last "Runtime signature: N" line of the output.
std::optional<uint64_t> find_signature(const std::string &output) {
    size_t at = output.rfind(kSignatureLine);
    if (at == std::string::npos) return std::nullopt;
    const char *digits = output.c_str() + at + sizeof kSignatureLine - 1;
    char *end = nullptr;
    errno = 0;
    unsigned long long value = std::strtoull(digits, &end, 10);
    if (end == digits || errno != 0 || *end != '\n') return std::nullopt;
    return value;
}

void make_pipe(int fds[2]) {
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("cannot create a pipe: ") + std::strerror(errno) +
                                 ".");
}

}  // namespace

std::string signal_name(int signal_number) {
    const char *abbreviation = sigabbrev_np(signal_number);
    if (abbreviation == nullptr) return "signal " + std::to_string(signal_number);
    return std::string("SIG") + abbreviation;
}

std::optional<uint64_t> IsolatedOutcome::fuel_used() const {
    if (!before || !after || after->fuel_remaining > before->fuel_remaining) return std::nullopt;
    // The difference of two signed figures can pass 2^63 - 1 (a budget near
    // the largest, spent past zero), never 2^64 - 1.
    return static_cast<uint64_t>(before->fuel_remaining) -
           static_cast<uint64_t>(after->fuel_remaining);
}

IsolatedSolve::IsolatedSolve(const ChallengeValue &challenge, const IsolatedSolveRequest &request) {
    int records[2], output[2], diagnostics[2];
    make_pipe(records);
    make_pipe(output);
    make_pipe(diagnostics);
    // Buffered text of the parent would otherwise be written twice.
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t parent = getpid();
    start_ = std::chrono::steady_clock::now();
    pid_ = fork();
    if (pid_ < 0) {
        int error = errno;
        for (int fd :
             {records[0], records[1], output[0], output[1], diagnostics[0], diagnostics[1]})
            close(fd);
        throw std::runtime_error(std::string("cannot start a solve process: ") +
                                 std::strerror(error) + ".");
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
    char buffer[1 << 16];
    while (true) {
        ssize_t got = read(stream.fd, buffer, sizeof buffer);
        if (got > 0) {
            stream.data.append(buffer, static_cast<size_t>(got));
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

bool IsolatedSolve::advance() {
    if (reaped_) return true;
    drain(records_);
    drain(output_);
    drain(diagnostics_);
    if (deadline_ && !timed_out_ && std::chrono::steady_clock::now() >= *deadline_) {
        timed_out_ = true;
        kill(pid_, SIGKILL);
    }
    pid_t done = waitpid(pid_, &wait_status_, timed_out_ ? 0 : WNOHANG);
    if (done != pid_) return false;
    reaped_ = true;
    wall_seconds_ =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    // Everything the child wrote is in its pipes by now.
    drain(records_);
    drain(output_);
    drain(diagnostics_);
    return true;
}

void IsolatedSolve::cancel() {
    if (!reaped_) kill(pid_, SIGKILL);
}

IsolatedOutcome IsolatedSolve::outcome(const ChallengeValue &challenge) const {
    IsolatedOutcome outcome;
    outcome.wall_seconds = wall_seconds_;
    outcome.diagnostics = diagnostics_.data;

    const std::string &stream = records_.data;
    size_t at = 0;
    bool returned = false;
    while (stream.size() - at >= 9) {
        Tag tag = static_cast<Tag>(stream[at]);
        uint64_t size = read_u64(stream.data() + at + 1);
        if (stream.size() - at - 9 < size) break;  // cut short by the child's end
        const char *payload = stream.data() + at + 9;
        switch (tag) {
            case kSetupFailed:
                outcome.setup_failed = true;
                outcome.error = std::string(payload, size);
                break;
            case kBefore:
                outcome.before = read_figures(payload);
                break;
            case kReport:
                outcome.reports.emplace_back(payload, payload + size);
                break;
            case kError:
                outcome.error = std::string(payload, size);
                break;
            case kAfter: {
                outcome.after = read_figures(payload);
                double seconds = 0;
                std::memcpy(&seconds, payload + 40, sizeof seconds);
                outcome.call_seconds = seconds;
                returned = true;
                break;
            }
            case kAtExit:
                outcome.after = read_figures(payload);
                break;
        }
        at += 9 + size;
    }

    if (timed_out_) {
        outcome.status = SolveStatus::Timeout;
    } else if (WIFSIGNALED(wait_status_)) {
        outcome.status = SolveStatus::Signal;
        outcome.signal_number = WTERMSIG(wait_status_);
    } else if (WIFEXITED(wait_status_) && WEXITSTATUS(wait_status_) == kFuelExhaustedStatus &&
               (outcome.printed_signature = find_signature(output_.data))) {
        outcome.status = SolveStatus::FuelExhausted;
    } else if (outcome.setup_failed || outcome.error) {
        outcome.status = SolveStatus::Error;
    } else if (!returned) {
        outcome.status = SolveStatus::Error;
        outcome.error = WIFEXITED(wait_status_)
                            ? "the module ended the process with exit status " +
                                  std::to_string(WEXITSTATUS(wait_status_))
                            : std::string("the solve process ended without an outcome");
    } else {
        bool satisfied = !outcome.reports.empty() && satisfies(challenge, outcome.reports.back());
        outcome.status = satisfied ? SolveStatus::Satisfied : SolveStatus::Unknown;
    }
    return outcome;
}

IsolatedOutcome run_isolated(const ChallengeValue &challenge, const IsolatedSolveRequest &request) {
    IsolatedSolve solve(challenge, request);
    std::vector<pollfd> entries;
    while (!solve.advance()) {
        entries.clear();
        solve.add_poll_entries(entries);
        if (poll(entries.data(), entries.size(), solve.poll_timeout_ms()) < 0 && errno != EINTR)
            throw std::runtime_error(std::string("cannot wait for the solve process: ") +
                                     std::strerror(errno) + ".");
    }
    return solve.outcome(challenge);
}

}  // namespace velk::host
