#include "host/supervise/run_keeper.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velk::host {

std::optional<KeeperReport> read_keeper_report(std::string_view bytes) {
    KeeperReport report;
    if (bytes.size() != sizeof report) return std::nullopt;
    std::memcpy(&report, bytes.data(), sizeof report);
    if (report.magic != kKeeperReportMagic) return std::nullopt;
    return report;
}

namespace {

// The keeper allocates nothing: it is a fork of velk, which may hold locks
// of its allocator that no thread of the copy will release. Its tables are
// fixed, and a tree larger than they are is still ended (in more rounds),
// its processes counted up to the table's size.
constexpr size_t kMostListed = 4096;
constexpr size_t kSeenSlots = 16384;

// Processes seen, by identifier (a run does not live long enough for the
// kernel to hand one identifier to two of its processes in turn, short of
// forking tens of thousands of them).
struct SeenTable {
    pid_t slots[kSeenSlots] = {};
    uint64_t count = 0;
    void add(pid_t pid) {
        if (pid <= 0) return;
        size_t at = static_cast<size_t>(pid) * 2654435761u % kSeenSlots;
        for (size_t probe = 0; probe < kSeenSlots; ++probe, at = (at + 1) % kSeenSlots) {
            if (slots[at] == pid) return;
            if (slots[at] == 0) {
                slots[at] = pid;
                ++count;
                return;
            }
        }
        // Full: counted still, as a process not seen before.
        ++count;
    }
};

SeenTable seen;

// Reads /proc/PID/FILE into `text` (NUL-ended); the bytes read, 0 when none.
size_t read_proc(pid_t pid, const char *file, char *text, size_t size) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/%s", static_cast<int>(pid), file);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    ssize_t got = read(fd, text, size - 1);
    close(fd);
    if (got <= 0) return 0;
    text[got] = '\0';
    return static_cast<size_t>(got);
}

// The fields of /proc/PID/stat the keeper reads.
struct ProcessStat {
    char state = 0;
    pid_t parent = 0;
    unsigned long long ticks = 0;  // utime + stime + cutime + cstime
};

bool read_stat(pid_t pid, ProcessStat &stat) {
    char text[1024];
    if (read_proc(pid, "stat", text, sizeof text) == 0) return false;
    // The command name, in parentheses, may hold anything: the fields
    // follow its last ')'.
    const char *at = std::strrchr(text, ')');
    if (at == nullptr || at[1] == '\0') return false;
    at += 2;
    stat.state = *at;
    // Fields 4 (the parent) up to 17 (cstime), counting from 1.
    unsigned long long field[18] = {};
    char *end = nullptr;
    const char *cursor = at + 1;
    for (int index = 4; index <= 17; ++index) {
        field[index] = std::strtoull(cursor, &end, 10);
        if (end == cursor) return false;
        cursor = end;
    }
    stat.parent = static_cast<pid_t>(field[4]);
    stat.ticks = field[14] + field[15] + field[16] + field[17];
    return true;
}

uint64_t resident_bytes(pid_t pid) {
    char text[256];
    if (read_proc(pid, "statm", text, sizeof text) == 0) return 0;
    unsigned long long size = 0, resident = 0;
    if (std::sscanf(text, "%llu %llu", &size, &resident) != 2) return 0;
    return resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

// Appends the children of `pid` (of every thread) to `list`.
void add_children(pid_t pid, pid_t *list, size_t &count) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/task", static_cast<int>(pid));
    DIR *tasks = opendir(path);
    if (tasks == nullptr) return;
    while (dirent *task = readdir(tasks)) {
        if (task->d_name[0] == '.') continue;
        char file[96];
        std::snprintf(file, sizeof file, "task/%s/children", task->d_name);
        char text[4096];
        if (read_proc(pid, file, text, sizeof text) == 0) continue;
        char *cursor = text, *end = nullptr;
        for (;;) {
            long child = std::strtol(cursor, &end, 10);
            if (end == cursor) break;
            cursor = end;
            if (count < kMostListed) list[count++] = static_cast<pid_t>(child);
        }
    }
    closedir(tasks);
}

// The keeper's descendants, parents before their children.
pid_t listed[kMostListed];

size_t list_descendants() {
    size_t count = 0;
    add_children(getpid(), listed, count);
    for (size_t next = 0; next < count; ++next) add_children(listed[next], listed, count);
    return count;
}

bool is_descendant(pid_t pid) {
    pid_t self = getpid();
    for (int depth = 0; depth < 4096 && pid > 1; ++depth) {
        ProcessStat stat;
        if (!read_stat(pid, stat)) return false;
        if (stat.parent == self) return true;
        pid = stat.parent;
    }
    return false;
}

double children_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Keeper {
    const KeeperStart &start;
    pid_t body = -1;
    bool body_ended = false;
    KeeperReport report;

    void reap_ended() {
        int status = 0;
        for (pid_t pid; (pid = waitpid(-1, &status, WNOHANG)) > 0;) {
            seen.add(pid);
            if (pid == body) {
                report.body_status = status;
                body_ended = true;
            }
        }
    }

    // Samples the tree; true when a limit is met.
    bool sample() {
        size_t count = list_descendants();
        double ticks = 0;
        uint64_t resident = 0;
        for (size_t i = 0; i < count; ++i) {
            ProcessStat stat;
            if (!read_stat(listed[i], stat)) continue;
            seen.add(listed[i]);
            ticks += double(stat.ticks);
            if (stat.state != 'Z') resident += resident_bytes(listed[i]);
        }
        report.cpu_seconds = children_cpu_seconds() + ticks / double(sysconf(_SC_CLK_TCK));
        report.peak_resident_bytes = std::max(report.peak_resident_bytes, resident);
        if (start.limits.cpu_seconds && report.cpu_seconds > *start.limits.cpu_seconds) {
            report.limit_met = LimitMet::Cpu;
            return true;
        }
        if (report.resident_bound != 0 && resident > report.resident_bound) {
            report.limit_met = LimitMet::Resident;
            return true;
        }
        return false;
    }

    // Kills the body (when it runs) and every process of the tree, reaps
    // them, reports and ends.
    [[noreturn]] void end_all() {
        // Looked for before the body is killed: where no subreaper takes
        // them (an emulator), its children leave the tree as it dies.
        size_t before = list_descendants();
        for (size_t i = 0; i < before; ++i) {
            ProcessStat stat;
            if (listed[i] != body && read_stat(listed[i], stat) && stat.state != 'Z')
                report.descendants_killed = 1;
        }
        if (!body_ended) {
            kill(body, SIGKILL);
            kill(-body, SIGKILL);
        } else if (kill(-body, SIGKILL) == 0) {
            // The body is reaped: whoever is left in its group is another
            // process (one that came to no subreaper, where the kernel was
            // not asked, as under an emulator).
            report.descendants_killed = 1;
        }
        for (int round = 0; round < 256; ++round) {
            size_t count = list_descendants();
            if (count == 0) break;
            for (size_t i = 0; i < count; ++i) {
                pid_t pid = listed[i];
                seen.add(pid);
                ProcessStat stat;
                if (pid != body && read_stat(pid, stat) && stat.state != 'Z')
                    report.descendants_killed = 1;
                // A process that left for a group of its own takes it along.
                if (getpgid(pid) == pid) kill(-pid, SIGKILL);
                kill(pid, SIGKILL);
            }
            kill(-body, SIGKILL);
            int status = 0;
            for (pid_t pid; (pid = waitpid(-1, &status, 0)) > 0 || errno == EINTR;) {
                if (pid <= 0) continue;
                seen.add(pid);
                if (pid == body) {
                    report.body_status = status;
                    body_ended = true;
                }
            }
        }
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        report.cpu_seconds = children_cpu_seconds();
        uint64_t largest_peak = static_cast<uint64_t>(usage.ru_maxrss) * 1024;
        if (report.resident_bound != 0 && report.limit_met == LimitMet::None &&
            largest_peak > report.resident_bound)
            report.limit_met = LimitMet::Resident;
        report.processes = seen.count;
        report.magic = kKeeperReportMagic;
        [[maybe_unused]] ssize_t written = write(start.report_fd, &report, sizeof report);
        _exit(0);
    }
};

}  // namespace

void close_descriptors_but(const int *keep, size_t count) {
    int sorted[8];
    size_t kept = 0;
    for (size_t i = 0; i < count && kept < 8; ++i)
        if (keep[i] >= 3) sorted[kept++] = keep[i];
    std::sort(sorted, sorted + kept);
    unsigned from = 3;
    for (size_t i = 0; i < kept; ++i) {
        if (static_cast<unsigned>(sorted[i]) > from)
            close_range(from, static_cast<unsigned>(sorted[i]) - 1, 0);
        from = static_cast<unsigned>(sorted[i]) + 1;
    }
    close_range(from, ~0u, 0);
}

void run_keeper(const KeeperStart &start) {
    // Out of the terminal's process group (Ctrl-C reaches velk, which ends
    // its runs itself), and the tree's subreaper.
    setpgid(0, 0);
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    sigset_t watched;
    sigemptyset(&watched);
    for (int number : {SIGCHLD, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGPIPE,
                       SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF})
        sigaddset(&watched, number);
    sigprocmask(SIG_BLOCK, &watched, nullptr);
    int signals = signalfd(-1, &watched, SFD_CLOEXEC | SFD_NONBLOCK);
    int keep[] = {start.keep[0],     start.keep[1],   start.keep[2], start.keep[3],
                  start.lifeline_fd, start.report_fd, signals};
    close_descriptors_but(keep, sizeof keep / sizeof keep[0]);

    Keeper keeper{start, -1, false, {}};
    if (start.limits.resident_bytes) {
        uint64_t bound = *start.limits.resident_bytes, own = resident_bytes(getpid());
        keeper.report.resident_bound =
            __builtin_add_overflow(bound, own, &bound) ? UINT64_MAX : bound;
    }
    keeper.body = fork();
    if (keeper.body == 0) {
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        close(signals);
        close(start.lifeline_fd);
        if (start.report_fd != start.lifeline_fd) close(start.report_fd);
        start.start_body(start.argument);
        _exit(0);
    }
    if (keeper.body < 0) _exit(1);
    for (int fd : start.keep)
        if (fd >= 0) close(fd);
    seen.add(keeper.body);

    auto now_ms = [] {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
    };
    int64_t next_sample = now_ms();
    for (;;) {
        pollfd entries[2] = {{start.lifeline_fd, POLLIN, 0}, {signals, POLLIN, 0}};
        int64_t wait = std::clamp<int64_t>(next_sample - now_ms(), 0, kKeeperSampleMs);
        int ready = poll(entries, signals >= 0 ? 2 : 1, static_cast<int>(wait));
        if (ready < 0 && errno != EINTR) keeper.end_all();
        // Without a signal descriptor the body's end is looked for at each sample.
        keeper.reap_ended();
        signalfd_siginfo info;
        while (signals >= 0 && read(signals, &info, sizeof info) == sizeof info) {
            if (info.ssi_signo == SIGCHLD) continue;
            pid_t sender = static_cast<pid_t>(info.ssi_pid);
            // From velk, the terminal or another user of the machine: not
            // the run's to answer (velk ends its runs itself).
            if (sender <= 0 || sender == getppid() || !is_descendant(sender)) continue;
            keeper.report.signal_from_run = static_cast<int32_t>(info.ssi_signo);
            keeper.report.signal_sender = sender;
            keeper.end_all();
        }
        keeper.reap_ended();
        if (keeper.body_ended || (entries[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
            keeper.end_all();
        if (now_ms() < next_sample) continue;
        next_sample = now_ms() + kKeeperSampleMs;
        if (keeper.sample()) keeper.end_all();
    }
}

}  // namespace velk::host
