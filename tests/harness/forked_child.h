// Running a piece of a test in a forked child, for what ends the process (the
// module's exit on fuel exhaustion): the child's standard output is collected
// and its end observed exactly.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace velk::testing {

struct ChildEnd {
    int status = 0;  // as waitpid gives it
    std::string output;

    bool exited_with(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
};

// Runs `body` in a forked child with standard output going to a pipe; a body
// that returns ends the child with status 0, after flushing its output.
template <typename Body>
ChildEnd run_in_child(Body body) {
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        body();
        std::fflush(nullptr);
        _exit(0);
    }
    close(fds[1]);
    ChildEnd end;
    char buffer[256];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) end.output.append(buffer, n);
    close(fds[0]);
    waitpid(pid, &end.status, 0);
    return end;
}

}  // namespace velk::testing
