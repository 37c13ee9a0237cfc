// SIGINT and SIGTERM caught for a scope, so that a command can end its
// solves and still print what it has. The handler writes a byte to a pipe
// that the command's poll watches, so that no signal is missed between a
// check and the wait.
#pragma once

#include <signal.h>

namespace velk::host {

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
    bool interrupted() const;

private:
    struct sigaction previous_int_ {};
    struct sigaction previous_term_ {};
};

}  // namespace velk::host
