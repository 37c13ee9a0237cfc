// A child process that velk starts and watches: its standard input on
// /dev/null, its standard output and error captured (bounded), a pipe of
// records of its own, a time limit, and its end (exit status or signal)
// once reaped. Between velk and the child runs the child's keeper
// (run_keeper.h), which holds the child's whole process tree: it ends the
// tree with the child, at a CPU or memory limit of the tree, and when velk
// ends in any way; and it reaps the tree, so that the CPU time velk reads
// is the tree's. What the child runs is the caller's: a module solve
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

#include "host/supervise/run_keeper.h"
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
    // The kernel's accounting of the child's whole tree (every process of
    // it, those killed at its end included): user plus system time, and
    // the largest resident set of one of its processes.
    double cpu_seconds = 0;
    uint64_t peak_rss_bytes = 0;
    // The most the tree held resident at once, at the keeper's samples
    // (every kKeeperSampleMs).
    uint64_t peak_tree_resident_bytes = 0;
    // The processes of the tree the keeper saw: every one it reaped, and
    // every one alive at one of its samples.
    uint64_t processes = 0;
    // The limit of ChildStart::limits the tree met, when it met one, and
    // the resident bound its keeper enforced (KeeperReport::resident_bound).
    LimitMet limit_met = LimitMet::None;
    uint64_t resident_bound = 0;
    // A signal that a process of the tree sent its keeper (which takes it
    // for the run's fault and ends the run), and who sent it.
    int signal_from_run = 0;
    int signal_sender = 0;
    // The keeper ended without its report: a process of the tree killed it
    // (or stopped it, and velk killed it).
    bool supervisor_lost = false;
    // The memory limit it ran under (0: none).
    uint64_t memory_limit = 0;
    // It wrote more than ChildStart::records_limit on its record pipe, and
    // was killed then; `records` holds the bytes up to the bound.
    bool records_cut = false;
    uint64_t records_limit = 0;
    // Processes of the child's tree were alive when it ended, and were
    // killed then.
    bool descendants_killed = false;
};

struct ChildStart {
    // Runs in the child, the one thread of a forked copy of this process,
    // with the record pipe's descriptor (3 or above; every other descriptor
    // but the standard three and `kept_fd` is closed). It must not return:
    // it ends with _exit (or exec), and the child ends with status 0 if it
    // returns.
    std::function<void(int records_fd)> body;
    // A descriptor of this process (3 or above) that the body keeps under
    // its number, such as the module copy it loads; -1 for none.
    int kept_fd = -1;
    std::optional<double> timeout_seconds;
    // Recorded in the child's end.
    uint64_t memory_limit = 0;
    // The tree's CPU time and resident memory, which its keeper enforces.
    KeeperLimits limits;
    // The most the parent keeps of the record pipe: past it the child is
    // killed and its end says `records_cut` (0: no bound).
    uint64_t records_limit = 0;
    // When set, standard output goes to it piece by piece as it comes, and
    // is not kept; once it returns false the child is killed (and further
    // pieces still go to it).
    std::function<bool(std::string_view)> output_sink;
};

// Why a run ended `error` when a process of its tree sent velk (or the
// run's keeper) `signal_number`, in words.
std::string run_signal_text(int signal_number, pid_t sender);
// Why a run ended `error` when its keeper ended without its report.
inline constexpr char kSupervisorLostText[] =
    "a process of the run killed or stopped the run's keeper (velk's process that holds the "
    "run's process tree); velk ended the run";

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
    // The keeper's process identifier, while it is not reaped.
    pid_t pid() const { return pid_; }
    pid_t process_id() const override { return reaped_ ? -1 : pid_; }
    void note_descendants_killed() override { descendants_killed_ = true; }
    bool holds_process(pid_t pid) const override;
    void blame_signal(int signal_number, pid_t sender) override;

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
    // Asks the keeper to end the tree (it shuts the lifeline).
    void end_run();
    // Waits a while for the keeper to end; false when it did not.
    bool wait_for_keeper();

    // The keeper's: the child runs below it.
    pid_t pid_ = -1;
    // The keeper's lifeline (report_'s descriptor) is not yet shut.
    bool lifeline_open_ = false;
    std::optional<KeeperReport> keeper_report_;
    // A signal a process of the tree sent velk itself (blame_signal).
    int signal_to_velk_ = 0;
    pid_t signal_sender_ = 0;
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
    Stream records_, output_, diagnostics_, report_;
    // On the heap: a small stack (ulimit -s) must not end velk.
    std::vector<char> read_buffer_;
};

}  // namespace velk::host
