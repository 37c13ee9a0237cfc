#include "host/supervise/child_process.h"

#include "host/supervise/interrupt_signals.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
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

// What the keeper (run_keeper.h) hands the run's own process.
struct BodyStart {
    const ChildStart *start = nullptr;
    int records = -1, output = -1, diagnostics = -1;
    pid_t keeper = -1;
};

[[noreturn]] void start_child(const ChildStart &start, int records, int output, int diagnostics,
                              pid_t parent) {
    // Die with the keeper, its parent, which ends it with its whole tree;
    // in a process group of its own, which the keeper ends too.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1);
    setpgid(0, 0);
    for (int number : kInterruptSignals) signal(number, SIG_DFL);

    // The record pipe must not be one of the descriptors replaced below.
    int record_fd = records < 3 ? fcntl(records, F_DUPFD, 3) : records;
    int null_input = open("/dev/null", O_RDONLY);
    if (null_input >= 0) dup2(null_input, STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    dup2(diagnostics, STDERR_FILENO);

    // Only the three standard streams, the record pipe and the kept
    // descriptor stay open: the pipes of sibling children, inherited from
    // the parent, are closed.
    int keep[] = {record_fd, start.kept_fd};
    close_descriptors_but(keep, 2);

    start.body(record_fd);
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(0);
}

void start_body(void *argument) {
    const BodyStart &body = *static_cast<const BodyStart *>(argument);
    start_child(*body.start, body.records, body.output, body.diagnostics, body.keeper);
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

// velk itself needs a few descriptors while its children run: to list the
// processes it must end (/proc), to read a sender's parents. A child that
// would leave fewer is not started (the pool runs fewer at once).
constexpr int kSpareDescriptors = 2;

void keep_descriptors_spare() {
    int probes[kSpareDescriptors];
    int made = 0;
    for (; made < kSpareDescriptors; ++made)
        if ((probes[made] = fcntl(0, F_DUPFD_CLOEXEC, 0)) < 0) break;
    for (int i = 0; i < made; ++i) close(probes[i]);
    if (made < kSpareDescriptors)
        throw SupervisionError(
            "cannot start a solve process: too few file descriptors would be left to supervise "
            "it.");
}

constexpr size_t kReadChunk = size_t{1} << 16;
// Read from each pipe per look while the child runs, and once it has ended.
constexpr int kChunksPerDrain = 16;
constexpr int kChunksAfterEnd = 1024;

}  // namespace

std::string run_signal_text(int signal_number, pid_t sender) {
    const char *abbreviation = sigabbrev_np(signal_number);
    std::string name = abbreviation != nullptr ? std::string("SIG") + abbreviation
                                               : "signal " + std::to_string(signal_number);
    return "process " + std::to_string(sender) + " of the run sent " + name +
           " to velk; a signal from a run's own processes is the run's fault, not an "
           "interrupt, and velk ended the run";
}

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
    // The keeper's lifeline, one socket both ways: velk's end shut for
    // writing (or closed with velk) asks the keeper to end the run, and
    // the keeper writes its report back on it.
    int lifeline[2] = {-1, -1};
    make_pipe(records);
    auto close_all = [&] {
        for (int fd : {records[0], records[1], output[0], output[1], diagnostics[0], diagnostics[1],
                       lifeline[0], lifeline[1]})
            if (fd >= 0) close(fd);
    };
    try {
        make_pipe(output);
        make_pipe(diagnostics);
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, lifeline) != 0)
            throw SupervisionError(std::string("cannot create a socket for a solve process: ") +
                                   std::strerror(errno) + ".");
        keep_descriptors_spare();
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
        (void)parent;
#ifdef VELK_HAS_LEAK_CHECKER
        leak_check_left_to_parent = true;
#endif
        BodyStart body{&start, records[1], output[1], diagnostics[1], getpid()};
        KeeperStart keeper;
        keeper.lifeline_fd = lifeline[0];
        keeper.report_fd = lifeline[0];
        keeper.keep[0] = records[1];
        keeper.keep[1] = output[1];
        keeper.keep[2] = diagnostics[1];
        keeper.keep[3] = start.kept_fd;
        keeper.limits = start.limits;
        keeper.start_body = start_body;
        keeper.argument = &body;
        run_keeper(keeper);
    }
    close(records[1]);
    close(output[1]);
    close(diagnostics[1]);
    close(lifeline[0]);
    lifeline_open_ = true;
    report_ = Stream{lifeline[1], {}, sizeof(KeeperReport), false};
    records_ = Stream{records[0],
                      {},
                      start.records_limit != 0 ? start.records_limit : SIZE_MAX,
                      false,
                      start.records_limit != 0};
    // The signature line comes last; the failure reports first.
    output_ = Stream{output[0], {}, size_t{1} << 16, true};
    diagnostics_ = Stream{diagnostics[0], {}, size_t{1} << 16, false};
    for (Stream *stream : {&records_, &output_, &diagnostics_, &report_})
        fcntl(stream->fd, F_SETFL, fcntl(stream->fd, F_GETFL) | O_NONBLOCK);
    // Readable once the child has ended, whoever holds its pipes.
    exit_fd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    if (start.timeout_seconds) {
        auto limit = std::chrono::duration<double>(*start.timeout_seconds);
        deadline_ = start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(limit);
    }
}

ChildProcess::~ChildProcess() {
    // A run given up (an interrupted campaign) leaves nothing of its tree.
    if (!reaped_) {
        end_run();
        reap(true);
    }
    for (Stream *stream : {&records_, &output_, &diagnostics_, &report_})
        if (stream->fd >= 0) close(stream->fd);
    if (exit_fd_ >= 0) close(exit_fd_);
}

void ChildProcess::end_run() {
    if (reaped_) return;
    if (lifeline_open_ && report_.fd >= 0) shutdown(report_.fd, SHUT_WR);
    lifeline_open_ = false;
    // A keeper stopped by a process of its tree would never answer.
    kill(pid_, SIGCONT);
}

bool ChildProcess::wait_for_keeper() {
    // The keeper ends its tree at once: one that does not within this long
    // was stopped or held by the run, and is killed (its tree then comes to
    // this process, the subreaper, which the pool ends).
    constexpr int kKeeperGraceMs = 2000;
    if (exit_fd_ >= 0) {
        pollfd entry{exit_fd_, POLLIN, 0};
        while (poll(&entry, 1, kKeeperGraceMs) < 0 && errno == EINTR) {}
        return entry.revents != 0;
    }
    for (int waited = 0; waited < kKeeperGraceMs; waited += 10) {
        if (ended_already(pid_)) return true;
        usleep(10000);
    }
    return false;
}

void ChildProcess::add_poll_entries(std::vector<pollfd> &entries) const {
    for (const Stream *stream : {&records_, &output_, &diagnostics_, &report_})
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
    drain(report_, chunks);
    drain(records_, chunks);
    drain(output_, chunks);
    drain(diagnostics_, chunks);
}

void ChildProcess::reap(bool wait) {
    pid_t done;
    struct rusage usage {};
    if (wait && !wait_for_keeper()) kill(pid_, SIGKILL);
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
    // Everything the child wrote is in its pipes by now; a process that
    // escaped the group may write on, and is not waited for.
    drain_all(kChunksAfterEnd);
    keeper_report_ = read_keeper_report(report_.data);
    if (keeper_report_) {
        wait_status_ = keeper_report_->body_status;
        descendants_killed_ = descendants_killed_ || keeper_report_->descendants_killed != 0;
    }
    // Without its report the keeper was killed (by a process of its tree,
    // or here when it would not end): its tree comes to this process, the
    // subreaper, and the pool ends it.
}

bool ChildProcess::advance() {
    if (reaped_) return true;
    drain_all(kChunksPerDrain);
    if (deadline_ && !timed_out_ && std::chrono::steady_clock::now() >= *deadline_) {
        timed_out_ = true;
        end_run();
    }
    reap(timed_out_);
    return reaped_;
}

void ChildProcess::cancel() { end_run(); }

bool ChildProcess::holds_process(pid_t pid) const {
    if (reaped_) return false;
    // Up the chain of parents: a process of the tree has the keeper above it.
    for (int depth = 0; depth < 4096 && pid > 1; ++depth) {
        if (pid == pid_) return true;
        std::string path = "/proc/" + std::to_string(pid) + "/stat";
        FILE *stat = std::fopen(path.c_str(), "re");
        if (stat == nullptr) return false;
        char text[1024] = {};
        size_t got = std::fread(text, 1, sizeof text - 1, stat);
        std::fclose(stat);
        const char *close = std::strrchr(text, ')');
        int parent = 0;
        if (got == 0 || close == nullptr || std::sscanf(close + 1, " %*c %d", &parent) != 1)
            return false;
        pid = parent;
    }
    return false;
}

void ChildProcess::blame_signal(int signal_number, pid_t sender) {
    if (reaped_ || signal_to_velk_ != 0) return;
    signal_to_velk_ = signal_number;
    signal_sender_ = sender;
    end_run();
}

void ChildProcess::interrupt() {
    if (reaped_) return;
    interrupted_ = true;
    end_run();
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
    end.supervisor_lost = reaped_ && !keeper_report_;
    if (keeper_report_) {
        end.limit_met = keeper_report_->limit_met;
        end.resident_bound = keeper_report_->resident_bound;
        end.processes = keeper_report_->processes;
        end.peak_tree_resident_bytes = keeper_report_->peak_resident_bytes;
        end.signal_from_run = keeper_report_->signal_from_run;
        end.signal_sender = keeper_report_->signal_sender;
    }
    if (signal_to_velk_ != 0) {
        end.signal_from_run = signal_to_velk_;
        end.signal_sender = signal_sender_;
    }
    return end;
}

}  // namespace velk::host
