// Runs the built velk binary as a user would, capturing what it prints.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace velk::testing {

struct VelkRun {
    int exit_status = -1;  // -1 when killed by a signal
    int signal = 0;        // the signal that ended velk, 0 when it exited
    std::string out;
    std::string err;
};

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class ScratchDirectory {
public:
    ScratchDirectory() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "velk-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~ScratchDirectory() { std::filesystem::remove_all(path_); }
    ScratchDirectory(const ScratchDirectory &) = delete;
    ScratchDirectory &operator=(const ScratchDirectory &) = delete;

    std::string file(const std::string &name) const { return (path_ / name).string(); }

    // Writes `content` to `name` and returns its path.
    std::string write(const std::string &name, const std::string &content) const {
        std::ofstream(file(name), std::ios::binary) << content;
        return file(name);
    }

private:
    std::filesystem::path path_;
};

inline std::string read_text_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct RunOptions {
    std::string standard_input;
    // Sends `interrupt_signal` this long after the start, when set; with
    // `after_first_child`, this long after velk has forked its first child
    // (a solve in progress, with velk's handlers long in place), so that a
    // slow start (an emulator, a loaded machine) cannot outrun them.
    std::optional<std::chrono::milliseconds> interrupt_after;
    bool after_first_child = false;
    int interrupt_signal = SIGINT;
    // A file standard output goes to instead of being captured (/dev/full).
    std::optional<std::string> standard_output;
    // Resource limits of velk's process: address space (RLIMIT_AS), stack,
    // open descriptors and file size (RLIMIT_FSIZE, bytes), when set.
    std::optional<rlim_t> address_space_limit;
    std::optional<rlim_t> stack_bytes;
    std::optional<rlim_t> open_files;
    std::optional<rlim_t> file_size_limit;
    // Standard descriptors (0, 1, 2) velk starts with closed.
    std::vector<int> closed_descriptors;
    // Signals velk starts with ignored, as nohup leaves SIGHUP.
    std::vector<int> ignored_signals;
    // Asked every fraction of a millisecond while velk runs, when set: once
    // it is true, velk is killed with SIGKILL, as a lost machine ends it.
    std::function<bool()> kill_when;
    // Asked the same way, when set: once it is true, velk gets
    // `interrupt_signal`, once, and runs on to its end.
    std::function<bool()> interrupt_when;
    // Variables set (or, with no value, removed) in velk's environment, and
    // the folder it starts in, when given.
    std::vector<std::pair<std::string, std::optional<std::string>>> environment;
    std::optional<std::string> working_directory;
};

// Whether velk runs under an emulator (a cross build's): its own process
// limits and descriptors are then the emulator's too.
inline bool emulated() { return std::string(VELK_EMULATOR) != ""; }

// Whether this build has a sanitizer, whose checks end a module on faults
// of their own and whose shadow memory exceeds any address-space bound.
inline bool sanitized() {
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return true;
#endif
#endif
    return false;
}

// Returns once `pid` has a child process, or has ended.
inline void wait_for_first_child(pid_t pid) {
    std::string children =
        "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children";
    for (;;) {
        std::ifstream list(children);
        if (!list) return;
        std::string first;
        if (list >> first) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Runs velk with `args`; its standard streams go through files, so that
// nothing here can block on a full pipe.
inline VelkRun run_velk(const std::vector<std::string> &args, const RunOptions &options = {}) {
    ScratchDirectory scratch;
    std::string in = scratch.write("stdin", options.standard_input);
    std::string out = scratch.file("stdout"), err = scratch.file("stderr");
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        int in_fd = open(in.c_str(), O_RDONLY);
        int out_fd =
            open(options.standard_output.value_or(out).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in_fd, 0);
        dup2(out_fd, 1);
        dup2(err_fd, 2);
        for (int fd : options.closed_descriptors) close(fd);
        if (options.working_directory && chdir(options.working_directory->c_str()) != 0) _exit(127);
        // As a shell's ulimit -f leaves it: the limit's signal ends a
        // program unless it says otherwise.
        signal(SIGXFSZ, SIG_DFL);
        for (int ignored : options.ignored_signals) signal(ignored, SIG_IGN);
        for (auto [resource, limit] : {std::pair{RLIMIT_AS, options.address_space_limit},
                                       std::pair{RLIMIT_STACK, options.stack_bytes},
                                       std::pair{RLIMIT_NOFILE, options.open_files},
                                       std::pair{RLIMIT_FSIZE, options.file_size_limit}}) {
            if (!limit) continue;
            struct rlimit value {
                *limit, *limit
            };
            setrlimit(resource, &value);
        }
        // A cross build runs velk through its emulator, whose command comes
        // '|'-separated (empty for a native build).
        std::vector<std::string> words;
        std::string emulator = VELK_EMULATOR;
        for (size_t start = 0; !emulator.empty();) {
            size_t bar = emulator.find('|', start);
            words.push_back(emulator.substr(start, bar - start));
            if (bar == std::string::npos) break;
            start = bar + 1;
        }
        words.push_back(VELK_BINARY);
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char *> argv;
        for (std::string &word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        // (A changed PATH reaches the search for an emulator named bare.)
        for (const auto &[name, value] : options.environment) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (options.interrupt_after) {
        if (options.after_first_child) wait_for_first_child(pid);
        std::this_thread::sleep_for(*options.interrupt_after);
        kill(pid, options.interrupt_signal);
    }
    int status = 0;
    if (options.interrupt_when) {
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (options.interrupt_when()) {
                kill(pid, options.interrupt_signal);
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    if (options.kill_when) {
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (options.kill_when()) {
                kill(pid, SIGKILL);
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    while (waitpid(pid, &status, 0) < 0 && errno != ECHILD) {}
    VelkRun run;
    run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    run.out = read_text_file(out);
    run.err = read_text_file(err);
    return run;
}

// The lines of `text`, without their line breaks.
inline std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) result.push_back(line);
    return result;
}

}  // namespace velk::testing
