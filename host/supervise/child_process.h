// A child process that velk starts and watches: its standard input on
// /dev/null, its standard output and error captured (bounded), a pipe of
// records of its own, a time limit, and its end (exit status or signal)
// once reaped. What the child runs is the caller's: a module solve
// (isolated_solve.h) or any other program (the body may exec one). A
// ChildProcess is a SupervisedChild (supervised_child.h), so the solve pool
// runs it beside others.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/supervise/supervised_child.h"
#include "host/supervise/supervision_error.h"

namespace velk::host {

// What a child left when it was reaped.
struct ChildEnd {
    // What it wrote on its record pipe, whole.
    std::string records;
    int wait_status = 0;
    bool timed_out = false;
    bool interrupted = false;
    // The tail of its standard output, and the head of its standard error.
    std::string output;
    std::string diagnostics;
    // From fork to reaping, seen by the parent.
    double wall_seconds = 0;
    // The kernel's accounting of the reaped child (and of its own children
    // it waited for): user plus system time, and its largest resident set.
    double cpu_seconds = 0;
    uint64_t peak_rss_bytes = 0;
    // The memory limit it ran under (0: none).
    uint64_t memory_limit = 0;
    // It wrote more than ChildStart::records_limit on its record pipe, and
    // was killed then; `records` holds the bytes up to the bound.
    bool records_cut = false;
    uint64_t records_limit = 0;
    // Processes of the child's group were left when it was reaped, and
    // were killed then.
    bool descendants_killed = false;
};

struct ChildStart {
    // Runs in the child, the one thread of a forked copy of this process,
    // with the record pipe's descriptor (3 or above; every other descriptor
    // but the standard three is closed). It must not return: it ends with
    // _exit (or exec), and the child ends with status 0 if it returns.
    std::function<void(int records_fd)> body;
    std::optional<double> timeout_seconds;
    // Recorded in the child's end.
    uint64_t memory_limit = 0;
    // The most the parent keeps of the record pipe: past it the child is
    // killed and its end says `records_cut` (0: no bound).
    uint64_t records_limit = 0;
    // When set, standard output goes to it piece by piece as it comes, and
    // is not kept; once it returns false the child is killed (and further
    // pieces still go to it).
    std::function<bool(std::string_view)> output_sink;
};

// Kills and reaps every child of this process (every thread's) but those of
// `keep` and the members of their process groups, and what each of them
// leaves in turn: the descendants of ended children that reached this
// process, their subreaper. True when one was alive.
bool kill_inherited_processes(const std::vector<pid_t> &keep);

class ChildProcess : public SupervisedChild {
public:
    // Forks the child and starts `start.body` in it. Throws
    // SupervisionError when the system refuses a pipe or the process.
    explicit ChildProcess(const ChildStart &start);
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;
    // Kills and reaps a child still running.
    ~ChildProcess() override;

    void add_poll_entries(std::vector<pollfd> &entries) const override;
    int poll_timeout_ms() const override;
    bool advance() override;
    // Kills and reaps the child, keeping what it wrote so far: its end is
    // then `interrupted`.
    void interrupt() override;
    // Kills the child now (what it leaves is then of no use).
    void cancel();
    // The child's process identifier, while it is not reaped.
    pid_t pid() const { return pid_; }
    pid_t process_id() const override { return reaped_ ? -1 : pid_; }
    void note_descendants_killed() override { descendants_killed_ = true; }

    // What the child left, complete once advance() has returned true or
    // interrupt() was called.
    ChildEnd end() const;

private:
    struct Stream {
        int fd = -1;
        std::string data;
        size_t limit = 0;
        bool keep_tail = false;
        // Past `limit`, the child is killed rather than the data cut.
        bool end_past_limit = false;
        bool cut = false;
    };
    void drain(Stream &stream, int chunks);
    void drain_all(int chunks);
    void reap(bool wait);

    pid_t pid_ = -1;
    // A process descriptor of the child (-1 where the kernel has none).
    int exit_fd_ = -1;
    bool reaped_ = false;
    bool timed_out_ = false;
    bool interrupted_ = false;
    bool descendants_killed_ = false;
    int wait_status_ = 0;
    double cpu_seconds_ = 0;
    uint64_t peak_rss_bytes_ = 0;
    std::function<bool(std::string_view)> output_sink_;
    uint64_t memory_limit_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    double wall_seconds_ = 0;
    Stream records_, output_, diagnostics_;
    // On the heap: a small stack (ulimit -s) must not end velk.
    std::vector<char> read_buffer_;
};

}  // namespace velk::host
