#include "host/run/module_help.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/run/module.h"
#include "host/run/solve_outcome.h"
#include "host/run/supervision_error.h"

namespace velk::host {

namespace {

// Child exit status when the module cannot be loaded (its message follows on
// the pipe of standard error).
constexpr int kLoadFailed = 3;

[[noreturn]] void run_help_child(const std::string &path, int output, int errors) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(output, STDOUT_FILENO);
    dup2(errors, STDERR_FILENO);
    try {
        Module module(path);
        module.help();
    } catch (const std::exception &error) {
        std::fputs(error.what(), stderr);
        std::fflush(stderr);
        _exit(kLoadFailed);
    }
    std::fflush(stdout);
    _exit(0);
}

std::string read_all(int fd) {
    std::string text;
    std::vector<char> buffer(size_t{1} << 16);
    while (true) {
        ssize_t got = read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return text;
        text.append(buffer.data(), static_cast<size_t>(got));
    }
}

}  // namespace

std::string module_help_text(const std::string &path) {
    int output[2], errors[2];
    if (pipe2(output, O_CLOEXEC) != 0 || pipe2(errors, O_CLOEXEC) != 0)
        throw SupervisionError(std::string("cannot create a pipe: ") + std::strerror(errno) + ".");
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid < 0) {
        int error = errno;
        for (int fd : {output[0], output[1], errors[0], errors[1]}) close(fd);
        throw SupervisionError(std::string("cannot start a process: ") + std::strerror(error) +
                               ".");
    }
    if (pid == 0) run_help_child(path, output[1], errors[1]);
    close(output[1]);
    close(errors[1]);
    // The help text is short; the error text shorter: reading one whole
    // before the other cannot fill the other's pipe.
    std::string text = read_all(output[0]);
    std::string message = read_all(errors[0]);
    close(output[0]);
    close(errors[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return text;
    if (WIFEXITED(status) && WEXITSTATUS(status) == kLoadFailed) throw ModuleError(message);
    std::string how = WIFSIGNALED(status)
                          ? "was killed by " + signal_name(WTERMSIG(status))
                          : "ended with exit status " + std::to_string(WEXITSTATUS(status));
    throw ModuleError("the help of module " + path + " did not end normally: its process " + how +
                      ".");
}

}  // namespace velk::host
