#include "host/supervise/interrupt_signals.h"

#include "host/supervise/supervision_error.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace velk::host {

namespace {

// A signal handler can reach only what is global.
int interrupt_pipe[2] = {-1, -1};
volatile sig_atomic_t interrupted_flag = 0;

void on_interrupt(int) {
    interrupted_flag = 1;
    int saved = errno;
    char byte = 1;
    [[maybe_unused]] ssize_t ignored = write(interrupt_pipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

InterruptGuard::InterruptGuard() {
    if (pipe2(interrupt_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw SupervisionError(std::string("cannot create a pipe: ") + std::strerror(errno) + ".");
    interrupted_flag = 0;
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previous_int_);
    sigaction(SIGTERM, &action, &previous_term_);
}

InterruptGuard::~InterruptGuard() {
    sigaction(SIGINT, &previous_int_, nullptr);
    sigaction(SIGTERM, &previous_term_, nullptr);
    close(interrupt_pipe[0]);
    close(interrupt_pipe[1]);
    interrupt_pipe[0] = interrupt_pipe[1] = -1;
}

int InterruptGuard::fd() const { return interrupt_pipe[0]; }

bool InterruptGuard::interrupted() const { return interrupted_flag != 0; }

}  // namespace velk::host
