// A child process as the solve pool (solve_pool.h) sees it: what the pool
// waits on, advances, interrupts and, once it has ended, tells of the
// processes it left behind. ChildProcess (child_process.h) is one.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <vector>

namespace velk::host {

class SupervisedChild {
public:
    virtual ~SupervisedChild() = default;
    // Appends the descriptors to wait on while the child runs.
    virtual void add_poll_entries(std::vector<pollfd> &entries) const = 0;
    // How long a wait may last before this child needs attention again, in
    // milliseconds; -1 for no limit.
    virtual int poll_timeout_ms() const = 0;
    // Reads what the child has written, enforces its limits and reaps it
    // when it is done; never blocks. True once it has finished.
    virtual bool advance() = 0;
    // Kills and reaps the child, keeping what it wrote so far.
    virtual void interrupt() = 0;
    // The child's process while it runs (-1 once it is reaped), which the
    // pool keeps when it kills what ended children left behind.
    virtual pid_t process_id() const = 0;
    // Processes the child left were found after its end and killed.
    virtual void note_descendants_killed() = 0;
    // Whether process `pid` is of the child's tree.
    virtual bool holds_process(pid_t pid) const = 0;
    // Process `sender` of the child's tree sent velk `signal_number`: the
    // run is ended as its own fault, and its end says so.
    virtual void blame_signal(int signal_number, pid_t sender) = 0;
};

}  // namespace velk::host
