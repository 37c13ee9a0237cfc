#include "host/supervise/child_process.h"

#include <dirent.h>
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
#include <string>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELK_HAS_LEAK_CHECKER 1
#endif
#endif

#ifdef VELK_HAS_LEAK_CHECKER
namespace {
// Set in a child once it is forked, before anything else runs there.
bool leak_check_left_to_parent = false;
}  // namespace

// Asked by the leak checker when the process exits. A child ends inside
// exit() whenever the module spends its fuel, by design in the middle of
// its call, so its heap at that point says nothing of velk; and with many
// such children ending at once the checker's tracer has been seen to crash
// (status 1 in place of the module's own). The parent, and every test
// process, is still checked.
extern "C" int __lsan_is_turned_off() { return leak_check_left_to_parent ? 1 : 0; }
#endif

namespace velk::host {

namespace {

[[noreturn]] void start_child(const ChildStart &start, int records, int output, int diagnostics,
                              pid_t parent) {
    // Die with the parent; and stay out of the terminal's process group, so
    // that Ctrl-C reaches the parent, which ends its children itself.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1);
#ifdef VELK_HAS_LEAK_CHECKER
    leak_check_left_to_parent = true;
#endif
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
    // pipes of sibling children, inherited from the parent, are closed.
    close_range(3, static_cast<unsigned>(record_fd) - 1, 0);
    close_range(static_cast<unsigned>(record_fd) + 1, ~0u, 0);

    // The child's own orphans come back to it rather than to velk while it
    // runs, so that they end with it (below, and as velk reaps it).
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    start.body(record_fd);
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(0);
}

// The children of this process, from every thread's list.
std::vector<pid_t> children_of_this_process() {
    std::vector<pid_t> children;
    DIR *tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return children;
    while (dirent *task = readdir(tasks)) {
        if (task->d_name[0] == '.') continue;
        std::string path = std::string("/proc/self/task/") + task->d_name + "/children";
        FILE *list = std::fopen(path.c_str(), "r");
        if (list == nullptr) continue;
        for (long pid; std::fscanf(list, "%ld", &pid) == 1;) children.push_back(pid_t(pid));
        std::fclose(list);
    }
    closedir(tasks);
    return children;
}

// Whether `pid` has already ended (a zombie waiting to be reaped).
bool ended_already(pid_t pid) {
    std::string path = "/proc/" + std::to_string(pid) + "/stat";
    FILE *stat = std::fopen(path.c_str(), "r");
    if (stat == nullptr) return true;
    char text[512] = {};
    size_t got = std::fread(text, 1, sizeof text - 1, stat);
    std::fclose(stat);
    // The state follows the command name, which ends at the last ')'.
    const char *close = std::strrchr(text, ')');
    return got == 0 || close == nullptr || close[1] == '\0' || close[2] == 'Z';
}

void make_pipe(int fds[2]) {
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw SupervisionError(std::string("cannot create a pipe for a solve process: ") +
                               std::strerror(errno) + ".");
}

constexpr size_t kReadChunk = size_t{1} << 16;
// Read from each pipe per look while the child runs, and once it has ended.
constexpr int kChunksPerDrain = 16;
constexpr int kChunksAfterEnd = 1024;

}  // namespace

bool kill_inherited_processes(const std::vector<pid_t> &keep) {
    bool killed = false;
    // Each round reaps the strays found, whose own orphans then come here;
    // a tree is only so deep.
    for (int round = 0; round < 64; ++round) {
        std::vector<pid_t> strays;
        auto kept = [&keep](pid_t pid) {
            return std::find(keep.begin(), keep.end(), pid) != keep.end();
        };
        // A process still in the group of a child kept ends with that
        // child's group, and is told as its descendant.
        for (pid_t pid : children_of_this_process())
            if (!kept(pid) && !kept(getpgid(pid))) strays.push_back(pid);
        if (strays.empty()) break;
        for (pid_t pid : strays) {
            if (!ended_already(pid)) killed = true;
            // A stray that left for a group of its own takes the group along.
            if (getpgid(pid) == pid) kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
        }
        for (pid_t pid : strays)
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
    }
    return killed;
}

ChildProcess::ChildProcess(const ChildStart &start)
    : output_sink_(start.output_sink), memory_limit_(start.memory_limit), read_buffer_(kReadChunk) {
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
    // Descendants that leave the child's process group come to velk when
    // their parents end, rather than to init, so that velk can end them.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    start_ = std::chrono::steady_clock::now();
    pid_ = fork();
    if (pid_ < 0) {
        int error = errno;
        close_all();
        throw SupervisionError(std::string("cannot start a solve process: ") +
                               std::strerror(error) + ".");
    }
    if (pid_ == 0) {
        close(records[0]);
        close(output[0]);
        close(diagnostics[0]);
        start_child(start, records[1], output[1], diagnostics[1], parent);
    }
    close(records[1]);
    close(output[1]);
    close(diagnostics[1]);
    records_ = Stream{records[0],
                      {},
                      start.records_limit != 0 ? start.records_limit : SIZE_MAX,
                      false,
                      start.records_limit != 0};
    // The signature line comes last; the failure reports first.
    output_ = Stream{output[0], {}, size_t{1} << 16, true};
    diagnostics_ = Stream{diagnostics[0], {}, size_t{1} << 16, false};
    for (Stream *stream : {&records_, &output_, &diagnostics_})
        fcntl(stream->fd, F_SETFL, fcntl(stream->fd, F_GETFL) | O_NONBLOCK);
    // Readable once the child has ended, whoever holds its pipes.
    exit_fd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    if (start.timeout_seconds) {
        auto limit = std::chrono::duration<double>(*start.timeout_seconds);
        deadline_ = start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(limit);
    }
}

ChildProcess::~ChildProcess() {
    if (!reaped_) {
        kill(pid_, SIGKILL);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {}
        // A run given up (an interrupted campaign) leaves nothing of its
        // group either.
        kill(-pid_, SIGKILL);
    }
    for (Stream *stream : {&records_, &output_, &diagnostics_})
        if (stream->fd >= 0) close(stream->fd);
    if (exit_fd_ >= 0) close(exit_fd_);
}

void ChildProcess::add_poll_entries(std::vector<pollfd> &entries) const {
    for (const Stream *stream : {&records_, &output_, &diagnostics_})
        if (stream->fd >= 0) entries.push_back(pollfd{stream->fd, POLLIN, 0});
    if (exit_fd_ >= 0 && !reaped_) entries.push_back(pollfd{exit_fd_, POLLIN, 0});
}

int ChildProcess::poll_timeout_ms() const {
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

void ChildProcess::drain(Stream &stream, int chunks) {
    if (stream.fd < 0) return;
    // A writer as fast as this reader must not hold it here: the limits
    // are checked between two drains.
    for (; chunks > 0; --chunks) {
        ssize_t got = read(stream.fd, read_buffer_.data(), read_buffer_.size());
        if (got > 0 && &stream == &output_ && output_sink_) {
            if (!output_sink_(std::string_view(read_buffer_.data(), static_cast<size_t>(got))))
                cancel();
            continue;
        }
        if (got > 0) {
            stream.data.append(read_buffer_.data(), static_cast<size_t>(got));
            if (stream.data.size() > stream.limit) {
                if (stream.end_past_limit) {
                    stream.cut = true;
                    stream.data.resize(stream.limit);
                    cancel();
                    close(stream.fd);
                    stream.fd = -1;
                    return;
                }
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

void ChildProcess::drain_all(int chunks) {
    drain(records_, chunks);
    drain(output_, chunks);
    drain(diagnostics_, chunks);
}

void ChildProcess::reap(bool wait) {
    pid_t done;
    struct rusage usage {};
    do {
        done = wait4(pid_, &wait_status_, wait ? 0 : WNOHANG, &usage);
    } while (done < 0 && errno == EINTR);
    if (done != pid_) return;
    reaped_ = true;
    wall_seconds_ =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    cpu_seconds_ = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    peak_rss_bytes_ = static_cast<uint64_t>(usage.ru_maxrss) * 1024;
    // Whatever the child started and left in its group ends with it. The
    // group's identifier is still the child's: the kernel reuses no
    // identifier that names a group with members.
    descendants_killed_ = kill(-pid_, SIGKILL) == 0;
    // Everything the child wrote is in its pipes by now; a process that
    // escaped the group may write on, and is not waited for.
    drain_all(kChunksAfterEnd);
}

bool ChildProcess::advance() {
    if (reaped_) return true;
    drain_all(kChunksPerDrain);
    if (deadline_ && !timed_out_ && std::chrono::steady_clock::now() >= *deadline_) {
        timed_out_ = true;
        kill(pid_, SIGKILL);
    }
    reap(timed_out_);
    return reaped_;
}

void ChildProcess::cancel() {
    if (!reaped_) kill(pid_, SIGKILL);
}

void ChildProcess::interrupt() {
    if (reaped_) return;
    interrupted_ = true;
    kill(pid_, SIGKILL);
    reap(true);
}

ChildEnd ChildProcess::end() const {
    ChildEnd end;
    end.records = records_.data;
    end.wait_status = wait_status_;
    end.timed_out = timed_out_;
    end.interrupted = interrupted_;
    end.output = output_.data;
    end.diagnostics = diagnostics_.data;
    end.wall_seconds = wall_seconds_;
    end.cpu_seconds = cpu_seconds_;
    end.peak_rss_bytes = peak_rss_bytes_;
    end.memory_limit = memory_limit_;
    end.records_cut = records_.cut;
    end.records_limit = records_.limit;
    end.descendants_killed = descendants_killed_;
    return end;
}

}  // namespace velk::host
