// The signals that end a run (SIGINT, SIGTERM, SIGHUP, SIGPIPE and the
// others whose default is to end the process) caught for a scope, so that a
// command ends its solves the one way and still prints what it has. The
// handler writes the signal and its sender to a pipe that the command's
// poll watches, so that no signal is missed between a check and the wait;
// a signal that one of velk's own runs sent is that run's fault, not an
// interrupt (sort_out).
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <functional>

namespace velk::host {

// The signals an InterruptGuard catches.
inline constexpr int kInterruptSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGPIPE,   SIGALRM, SIGTERM,
                                            SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF};

class InterruptGuard {
public:
    // Installs the handlers; throws SupervisionError if the pipe cannot
    // be made. One guard at a time.
    InterruptGuard();
    // Restores the handlers found.
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard &) = delete;
    InterruptGuard &operator=(const InterruptGuard &) = delete;

    // Readable once a signal has arrived.
    int fd() const;
    // A signal from outside velk's runs has arrived (as far as sort_out
    // has told them apart).
    bool interrupted() const;

    // Reads the signals that arrived: each whose sender `blame` takes as
    // one of its runs' (it returns true, and ends that run) is not an
    // interrupt; any other is.
    void sort_out(const std::function<bool(int signal_number, pid_t sender)> &blame) const;
};

// The last signal that interrupted velk (0: none), which its exit status
// tells as 128 + N.
int interrupting_signal();

}  // namespace velk::host
