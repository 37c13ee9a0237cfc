// velk: generate, load, solve and measure challenges with a solver module.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command_failure.h"
#include "command_words.h"
#include "commands.h"
#include "exit_status.h"
#include "host/formats/input_file.h"
#include "host/formats/output_file.h"
#include "host/run/allocator.h"
#include "host/run/build_identity.h"
#include "host/run/start_memory.h"
#include "host/supervise/interrupt_signals.h"
#include "reference_files.h"

namespace {

// Before the input forms (input_file.h), and after them.
constexpr char kFooterStart[] = R"(
Challenges are DIMACS CNF ()";
constexpr char kFooter[] = R"(: told apart
by content) or the JSON form
  {"seed": "<64 hex>", "num_variables": N, "clauses": [[1,-2,3], ...]}

Every solve runs the module in a child process: fuel exhaustion (which ends
the process, status 87) or a crash ends only the child and is reported.

Examples:
  velk solve challenge.cnf --fuel 100000000
  velk solve --track num_variables=200,clause_ratio_permille=4000 --fuel 100000000 --json
  velk generate --track num_variables=200,clause_ratio_permille=4267 --format dimacs --output c.cnf
  velk verify challenge.cnf solution.txt
  velk batch --track num_variables=500,clause_ratio_permille=4267 --seeds 0..99 --fuel 1000000000 > results.jsonl
  velk summarize results.jsonl
  velk compare baseline.jsonl candidate.jsonl
  velk plot baseline.jsonl candidate.jsonl --output cactus.svg
  velk report baseline.jsonl candidate.jsonl --output report.html
  velk bench --track num_variables=1000,clause_ratio_permille=4267 --seeds 0..4
  velk new-module walk --language c
  velk check-module build/bin/sat_maximize.so

Run 'velk COMMAND --help' for a command's options.
)";

// The innermost subcommand the user named, for pointing at its help.
std::string command_path(const CLI::App &app) {
    // CLI11's get_subcommands() without arguments gives the subcommands met in this parse, not the
    // registered ones, so the walk also works after a parse that failed midway. For "velk plot
    // --kid x" the loop goes from "velk" to "velk plot" and stops there; with no subcommand
    // recognised the result is plain "velk".
    std::string path = app.get_name();
    const CLI::App *current = &app;
    while (true) {
        auto parsed = current->get_subcommands();
        if (parsed.empty()) return path;
        current = parsed.back();
        path += " " + current->get_name();
    }
}

// Flushes standard output and returns `status`, or the status of an
// output failure with its line.
int finish_output(velk::cli::ExitStatus status) {
    try {
        velk::host::flush_standard_output();
    } catch (...) {
        velk::cli::CommandFailure failure = velk::cli::failure_of(std::current_exception());
        std::fprintf(stderr, "velk: %s\n", failure.message.c_str());
        return static_cast<int>(failure.status);
    }
    return static_cast<int>(status);
}

// Standard descriptors closed at start are taken by /dev/null before
// anything else opens a descriptor, which would otherwise land on them (a
// pipe on descriptor 1 would receive the results). It is opened read-only,
// so that writing a closed output still fails as a write error.
void occupy_closed_standard_descriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) continue;
        int opened = open("/dev/null", O_RDONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

// The module code velk runs itself (the generator) ends the process when
// the system refuses it memory; the refusal is said by the allocator.
[[noreturn]] void end_out_of_memory(size_t, size_t) {
    _exit(static_cast<int>(velk::cli::ExitStatus::MemoryLimit));
}

int run_velk(int argc, char **argv);

bool write_all(int fd, const char *text, size_t length) {
    while (length > 0) {
        ssize_t written = write(fd, text, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        text += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

// Runs ahead of every library's initialisation, when an address-space
// limit (ulimit -v) may leave the allocator no room at all: the libraries'
// own start-up would then crash on the memory refused. "--version" is
// answered here, taking no memory; otherwise, with no memory to be had,
// velk ends with the memory-limit status and one line.
void start_within_memory(int argc, char **argv, char **) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        char text[256];
        size_t length = velk::host::format_build_description(text, sizeof text - 1);
        text[length++] = '\n';
        if (write_all(STDOUT_FILENO, text, length)) _exit(0);
        static const char kFailed[] = "velk: cannot write standard output.\n";
        write_all(STDERR_FILENO, kFailed, sizeof kFailed - 1);
        _exit(static_cast<int>(velk::cli::ExitStatus::OutputFailed));
    }
    struct rlimit limit {};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
    // The pages mapped now, every library loaded: the first number of statm.
    char statm[128] = {};
    int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ssize_t got = read(fd, statm, sizeof statm - 1);
    close(fd);
    if (got <= 0) return;
    uint64_t mapped = std::strtoull(statm, nullptr, 10) * static_cast<uint64_t>(getpagesize());
    if (mapped + velk::host::least_start_address_space() <= limit.rlim_cur) return;
    static const char kMessage[] =
        "velk: out of memory: the address-space limit (ulimit -v) leaves too little to start.\n";
    write_all(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    _exit(static_cast<int>(velk::cli::ExitStatus::MemoryLimit));
}

// The executable's pre-initialisation functions run before any shared
// library's constructors.
__attribute__((section(".preinit_array"),
               used)) void (*const kStartWithinMemory)(int, char **, char **) = start_within_memory;

}  // namespace

int main(int argc, char **argv) {
    occupy_closed_standard_descriptors();
    // A file-size limit (ulimit -f) makes a write fail with "file too
    // large", reported as any write error, rather than end velk unheard.
    signal(SIGXFSZ, SIG_IGN);
    velk::host::set_alloc_error_handler(end_out_of_memory);
    try {
        return run_velk(argc, argv);
    } catch (const std::bad_alloc &) {
        // Too little memory even to set up the command line.
        static const char kMessage[] = "velk: out of memory.\n";
        [[maybe_unused]] ssize_t ignored = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
        return static_cast<int>(velk::cli::ExitStatus::MemoryLimit);
    }
}

namespace {

// A signal that ended the command (SIGTERM, SIGHUP, a closed pipe's
// SIGPIPE, ...) is told as a shell tells it, 128 + N, whatever failed
// after it (a write to the closed pipe).
int interrupted_status(int status) {
    int signal_number = velk::host::interrupting_signal();
    return signal_number != 0 ? 128 + signal_number : status;
}

int run_velk(int argc, char **argv) {
    using velk::cli::ExitStatus;
    CLI::App app{
        "velk: drive a metered SAT-solver module: solve, generate, verify, batch, summarize, "
        "compare, plot, report, bench, reproduce; write a module of your own (new-module) and "
        "check it (check-module).",
        "velk"};
    app.set_version_flag("--version", velk::host::velk_build_description());
    app.footer(kFooterStart + std::string(velk::host::kInputForms) + kFooter +
               velk::cli::exit_status_help());
    app.require_subcommand(1);
    const velk::cli::Command commands[] = {
        velk::cli::add_solve_command(app),      velk::cli::add_generate_command(app),
        velk::cli::add_verify_command(app),     velk::cli::add_batch_command(app),
        velk::cli::add_summarize_command(app),  velk::cli::add_compare_command(app),
        velk::cli::add_plot_command(app),       velk::cli::add_report_command(app),
        velk::cli::add_bench_command(app),      velk::cli::add_module_help_command(app),
        velk::cli::add_new_module_command(app), velk::cli::add_check_module_command(app),
        velk::cli::add_reproduce_command(app),
    };
    // The manual pages and completions, from this command tree
    // (scripts/reference_files.sh); not in the help, as no user needs it.
    if (argc == 3 && std::string_view(argv[1]) == "--generate-docs") {
        try {
            velk::cli::write_reference_files(app, argv[2]);
            return 0;
        } catch (...) {
            velk::cli::CommandFailure failure = velk::cli::failure_of(std::current_exception());
            std::fprintf(stderr, "velk: %s\n", failure.message.c_str());
            return static_cast<int>(failure.status);
        }
    }
    // "velk help [COMMAND]" is "velk [COMMAND] --help".
    std::vector<char *> words(argv, argv + argc);
    static char help_flag[] = "--help";
    if (argc >= 2 && std::string_view(argv[1]) == "help") {
        words.erase(words.begin() + 1);
        words.insert(words.begin() + (argc >= 3 ? 2 : 1), help_flag);
    }
    int count = static_cast<int>(words.size());
    std::optional<std::string> unknown = velk::cli::command_word_problem(app, count, words.data());
    if (!unknown) unknown = velk::cli::option_word_problem(app, count, words.data());
    if (unknown) {
        std::fprintf(stderr, "velk: %s\n", unknown->c_str());
        return static_cast<int>(ExitStatus::BadInput);
    }
    try {
        app.parse(static_cast<int>(words.size()), words.data());
    } catch (const CLI::ParseError &error) {
        // --help and --version end parsing with status 0.
        if (error.get_exit_code() == 0) {
            app.exit(error);
            return finish_output(ExitStatus::Unknown);
        }
        std::fprintf(stderr, "velk: %s (see '%s --help').\n",
                     velk::cli::plain_parse_message(error).c_str(), command_path(app).c_str());
        return static_cast<int>(ExitStatus::BadInput);
    }
    try {
        ExitStatus status = ExitStatus::Unknown;
        for (const velk::cli::Command &command : commands)
            if (command.app->parsed()) status = command.run();
        velk::host::flush_standard_output();
        return interrupted_status(static_cast<int>(status));
    } catch (...) {
        velk::cli::CommandFailure failure = velk::cli::failure_of(std::current_exception());
        std::fprintf(stderr, "velk: %s\n", failure.message.c_str());
        return interrupted_status(static_cast<int>(failure.status));
    }
}

}  // namespace
