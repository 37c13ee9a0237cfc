/*
 * Runs a module's help in a child process and returns what it printed, or throws a ModuleError
 * saying how it failed. The child loads the module under memory limits and writes one byte to its
 * record descriptor once the help has returned. The parent gathers the output through a sink, then
 * judges how the child ended: by the bounds on output, time and memory first, by the exit status
 * and that byte after.
 */
#include "host/run/module_help.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "host/run/allocator.h"
#include "host/run/memory_limit.h"
#include "host/run/module.h"
#include "host/run/solve_outcome.h"
#include "host/supervise/child_process.h"
#include "host/supervise/solve_pool.h"

namespace velk::host {

namespace {

// Child exit status when the module cannot be loaded (its message follows on
// standard error).
constexpr int kLoadFailed = 3;

// Loads the module in the child and prints its help there, so that whatever
// the help does ends only the child.
void print_help_in_child(const std::string &path, int record_fd) {
    // Both limits precede the load, so that the module's constructors already run under them.
    set_allocation_limit(kHelpMemoryLimit);
    limit_address_space(kHelpMemoryLimit);
    try {
        Module module(path);
        module.help();
        // The help returned: a child that ends without this byte was ended
        // by the module (exit() in a constructor or in the help).
        std::fflush(stdout);
        char done = 1;
        [[maybe_unused]] ssize_t ignored = write(record_fd, &done, 1);
    } catch (const std::exception &error) {
        std::fputs(error.what(), stderr);
        std::fflush(stderr);
        // _exit runs no exit handlers and flushes no stdio buffers, hence the flush of the message
        // before it.
        _exit(kLoadFailed);
    }
}

}  // namespace

std::string module_help_text(const std::string &path, double timeout_seconds) {
    std::string text;
    ChildStart start;
    start.body = [&path](int record_fd) { print_help_in_child(path, record_fd); };
    start.timeout_seconds = timeout_seconds;
    bool cut = false;
    start.output_sink = [&text, &cut](std::string_view piece) {
        if (cut) return false;
        // A piece that would pass the limit is dropped whole: with 1048570 bytes held, 6 more fit
        // and 7 set `cut`.
        if (text.size() + piece.size() > kHelpTextLimit) {
            cut = true;
            return false;
        }
        text.append(piece);
        return true;
    };
    if (module_process_bounds_apply()) {
        start.limits.resident_bytes = module_run_resident_bound(kHelpMemoryLimit);
    }
    ChildEnd end;
    run_alone(
        PoolSettings{}, [&start] { return std::make_unique<ChildProcess>(start); },
        [&end](const ChildProcess &child) { end = child.end(); });
    int status = end.wait_status;
    // The three bounds come before the wait status, which for a killed child would tell only of a
    // signal.
    if (cut)
        throw ModuleError("the help of module " + path + " printed more than " +
                          std::to_string(kHelpTextLimit) +
                          " bytes, the most velk takes of a help; it was killed.");
    if (end.timed_out) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", timeout_seconds);
        throw ModuleError("the help of module " + path + " did not end within " + seconds +
                          " s (--timeout sets the bound); it was killed.");
    }
    if (end.limit_met == LimitMet::Resident)
        throw ModuleError("the help of module " + path + " held more than " +
                          std::to_string(end.resident_bound) +
                          " bytes resident, the bound of a help's process; it was killed.");
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && !end.records.empty()) return text;
    // Exit status 0 without the byte lands here too: a module calling exit(0) as it loads is
    // reported with status 0, not taken for one with an empty help.
    if (WIFEXITED(status) && WEXITSTATUS(status) != kLoadFailed && end.records.empty())
        throw ModuleError("module " + path +
                          " ended the process as it was loaded or gave its help, with exit "
                          "status " +
                          std::to_string(WEXITSTATUS(status)) + ".");
    if (WIFEXITED(status) && WEXITSTATUS(status) == kLoadFailed) throw ModuleError(end.diagnostics);
    // What is left is a death by signal, or a nonzero status after the byte was written, as when
    // code run after it calls exit(5).
    std::string how = WIFSIGNALED(status)
                          ? "was killed by " + signal_name(WTERMSIG(status))
                          : "ended with exit status " + std::to_string(WEXITSTATUS(status));
    throw ModuleError("the help of module " + path + " did not end normally: its process " + how +
                      ".");
}

}  // namespace velk::host
