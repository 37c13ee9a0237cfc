#include "host/supervise/interrupt_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "host/supervise/supervision_error.h"

namespace velk::host {

namespace {

// A signal handler can reach only what is global.
int interrupt_pipe[2] = {-1, -1};
volatile sig_atomic_t interrupted_flag = 0;
volatile sig_atomic_t arrived_signal = 0;
// The last signal sort_out found to come from outside the runs, ever and
// in this guard's scope.
int outside_signal = 0;
bool outside_seen = false;
struct sigaction previous_actions[sizeof kInterruptSignals / sizeof kInterruptSignals[0]];

// What the handler writes: well below PIPE_BUF, so one write is whole.
struct Arrival {
    int signal_number;
    pid_t sender;
};

void on_interrupt(int number, siginfo_t *info, void *) {
    interrupted_flag = 1;
    arrived_signal = number;
    int saved = errno;
    Arrival arrival{number, info != nullptr && info->si_code <= 0 ? info->si_pid : 0};
    [[maybe_unused]] ssize_t ignored = write(interrupt_pipe[1], &arrival, sizeof arrival);
    errno = saved;
}

}  // namespace

InterruptGuard::InterruptGuard() {
    if (pipe2(interrupt_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw SupervisionError(std::string("cannot create a pipe: ") + std::strerror(errno) + ".");
    interrupted_flag = 0;
    outside_seen = false;
    struct sigaction action {};
    action.sa_sigaction = on_interrupt;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    size_t index = 0;
    for (int number : kInterruptSignals) sigaction(number, &action, &previous_actions[index++]);
}

InterruptGuard::~InterruptGuard() {
    size_t index = 0;
    for (int number : kInterruptSignals) sigaction(number, &previous_actions[index++], nullptr);
    close(interrupt_pipe[0]);
    close(interrupt_pipe[1]);
    interrupt_pipe[0] = interrupt_pipe[1] = -1;
}

int InterruptGuard::fd() const { return interrupt_pipe[0]; }

bool InterruptGuard::interrupted() const { return interrupted_flag != 0; }

void InterruptGuard::sort_out(
    const std::function<bool(int signal_number, pid_t sender)> &blame) const {
    // Cleared first: a signal that comes while the pipe is read sets it
    // again itself.
    interrupted_flag = 0;
    bool outside = outside_seen;
    Arrival arrival;
    while (read(interrupt_pipe[0], &arrival, sizeof arrival) == sizeof arrival)
        if (arrival.sender <= 0 || !blame(arrival.signal_number, arrival.sender)) {
            outside = outside_seen = true;
            outside_signal = arrival.signal_number;
        }
    if (outside) interrupted_flag = 1;
}

int interrupting_signal() {
    if (outside_signal != 0) return outside_signal;
    return interrupted_flag != 0 ? static_cast<int>(arrived_signal) : 0;
}

}  // namespace velk::host
