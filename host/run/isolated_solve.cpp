#include "host/run/isolated_solve.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "host/run/allocator.h"
#include "host/run/call_residue.h"
#include "host/run/counting_globals.h"
#include "host/run/memory_limit.h"
#include "host/run/solve.h"
#include "host/run/solve_defaults.h"
#include "host/run/solver_lookup.h"
#include "host/supervise/large_pages.h"
#include "host/supervise/solve_pool.h"

namespace velk::host {

namespace {

// What exit() and the allocator's failure handler reach in the child.
const RecordWriter *child_records = nullptr;
Module *child_module = nullptr;
bool call_in_progress = false;

// Exit status of a child whose request the memory limit refused; the
// record it wrote first is what the parent goes by.
constexpr int kMemoryRefusedStatus = 86;
// Exit status of a child whose module broke the reports' contract: a value
// list of the wrong length, or more than kMostReports reports; its records
// say which.
constexpr int kReportsRefusedStatus = 85;

// Runs inside exit() when the module ends the process during the call.
void report_figures_at_exit() {
    if (call_in_progress && child_module != nullptr)
        child_records->figures(RecordTag::AtExit, child_module->figures());
}

[[noreturn]] void report_memory_refused(size_t size, size_t align) {
    print_refusal(size, align);
    report_figures_at_exit();
    child_records->memory_refused(size, align);
    _exit(kMemoryRefusedStatus);
}

// The file the child loads: the module's copy when there is one.
const std::string &module_file(const SolveRequest &request) {
    return request.module_copy ? request.module_copy->load_path() : request.module_path;
}

LargePageNeed large_page_need(const SolveRequest &request) {
    const ChallengeValue &challenge = *request.challenge;
    const KnownSolver *solver = known_solver(module_file(request));
    LargePageNeed need;
    need.num_clauses = challenge.clauses.size();
    need.bytes = least_solve_bytes(challenge.num_variables, challenge.clauses.size(),
                                   challenge.clauses.literal_count(), solver);
    if (solver != nullptr && challenge.num_variables != 0)
        need.search_flips = solver->max_flips(challenge.clauses.size(), challenge.num_variables);
    return need;
}

// Memory asked for around the allocation entry points, refused by the
// address-space bound: said, and recorded as a refusal of 0 bytes.
void report_system_refusal(int error, void *) {
    if (error != ENOMEM) return;
    static const char kMessage[] =
        "velk: the system refused memory the module asked for around the allocation entry "
        "points (the address-space bound that --memory-limit sets)\n";
    [[maybe_unused]] ssize_t ignored = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    report_figures_at_exit();
    child_records->memory_refused(0, 0);
    _exit(kMemoryRefusedStatus);
}

// The child's solve: load the module, call it, stream the outcome.
void solve_in_child(const SolveRequest &request, int record_fd) {
    // The one thread of the process, as after any fork(); the module starts none.
    count_in_this_thread_only();
    RecordWriter writer(record_fd);
    child_records = &writer;
    // On another allocator there is nothing to choose (and nothing to read:
    // the module's symbols, the kernel's free memory).
    if (large_pages_available()) choose_large_pages_for(large_page_need(request));
    if (request.memory_limit) {
        set_allocation_limit(*request.memory_limit);
        set_alloc_error_handler(report_memory_refused);
        // Memory taken around the entry points is bounded too, and its
        // refusal ends the solve the same way where the process's
        // allocator says so (mimalloc, which velk runs on, calls its error
        // handler with ENOMEM before malloc returns null).
        limit_address_space(*request.memory_limit);
        using ErrorHandler = void (*)(int error, void *argument);
        using RegisterError = void (*)(ErrorHandler handler, void *argument);
        if (auto register_error =
                reinterpret_cast<RegisterError>(dlsym(RTLD_DEFAULT, "mi_register_error")))
            register_error(report_system_refusal, nullptr);
    }
    try {
        // The file itself, where the system refused a sealed copy: a
        // change in place since it was hashed ends the solve here.
        if (request.module_copy)
            if (std::optional<std::string> change = request.module_copy->change()) {
                writer.message(RecordTag::Error, *change);
                return;
            }
        Module module(request.module_path, module_file(request));
        child_module = &module;
        std::atexit(report_figures_at_exit);
        if (request.fuel) module.set_fuel(*request.fuel);
        std::optional<CountingGlobals> counting;
        if (request.flip_counting != FlipCounting::None)
            counting.emplace(module, request.flip_counting);
        SolveRequest call = request;
        size_t reports_made = 0;
        call.on_report = [&writer, &reports_made](const std::vector<uint8_t> &variables) {
            writer.write(RecordTag::Report, variables.data(), variables.size());
            if (++reports_made > kMostReports) _exit(kReportsRefusedStatus);
        };
        // The module broke the boundary's contract: the solve ends here,
        // before a length of any size is copied.
        call.on_wrong_length = [&writer](size_t index, uint64_t length) {
            writer.report_length(index, length);
            _exit(kReportsRefusedStatus);
        };
        writer.figures(RecordTag::Before, module.figures());
        CallResidue residue;
        residue.threads_before = threads_now().value_or(0);
        residue.child_processes_before = child_processes_now().value_or(0);
        call_in_progress = true;
        SolveOutcome outcome = solve(module, call);
        call_in_progress = false;
        residue.threads_after = threads_now().value_or(0);
        residue.child_processes_after = child_processes_now().value_or(0);
        residue.live_bytes_before = outcome.live_bytes_before;
        residue.live_bytes_after = outcome.live_bytes_after;
        residue.error_returned = outcome.error.has_value();
        residue.error_message_bytes = outcome.error_message_bytes;
        residue.error_message_missing = outcome.error_message_missing;
        residue.error_message_not_utf8 = outcome.error_message_not_utf8;
        writer.residue(residue);
        if (outcome.error) writer.message(RecordTag::Error, *outcome.error);
        if (request.phase_request_bytes)
            writer.phases(outcome.setup_seconds, outcome.search_seconds);
        if (counting) writer.flips(counting->counted());
        writer.figures(RecordTag::After, outcome.after, outcome.call_seconds);
    } catch (const std::bad_alloc &) {
        // The host's own copies (the boundary challenge) did not fit.
        writer.memory_refused(0, 0);
    } catch (const std::exception &error) {
        writer.message(RecordTag::SetupFailed, error.what());
    }
}

}  // namespace

uint64_t solve_records_limit(const ChallengeValue &challenge,
                             std::optional<uint64_t> memory_limit) {
    // 16 MiB and a thousand reports of the challenge's size, or what the
    // child's address space holds when that is less: the child keeps every
    // report it sends, so no honest solve sends more.
    constexpr uint64_t kRecordHeader = 9;
    constexpr uint64_t kBase = uint64_t{16} << 20;
    uint64_t per_report = challenge.num_variables + kRecordHeader;
    uint64_t reports = per_report > (UINT64_MAX >> 11) ? UINT64_MAX >> 1 : per_report << 10;
    uint64_t room = child_address_space(0, memory_limit.value_or(default_memory_limit()));
    return std::min(kBase + reports, room);
}

namespace {

ChildStart solve_start(const SolveRequest &request) {
    ChildStart start;
    start.body = [&request](int record_fd) { solve_in_child(request, record_fd); };
    if (request.module_copy) start.kept_fd = request.module_copy->descriptor();
    start.timeout_seconds = request.timeout_seconds;
    start.limits.cpu_seconds = request.cpu_limit_seconds;
    start.memory_limit = request.memory_limit.value_or(0);
    if (request.memory_limit && module_process_bounds_apply()) {
        start.limits.resident_bytes = module_run_resident_bound(*request.memory_limit);
    }
    start.records_limit = solve_records_limit(*request.challenge, request.memory_limit);
    return start;
}

}  // namespace

IsolatedSolve::IsolatedSolve(const SolveRequest &request)
    : challenge_(request.challenge), child_(solve_start(request)) {}

IsolatedOutcome IsolatedSolve::outcome() const {
    return classify_outcome(child_.end(), *challenge_);
}

IsolatedOutcome run_isolated(const SolveRequest &request, const InterruptGuard *interrupts) {
    IsolatedOutcome outcome;
    PoolSettings settings;
    settings.interrupts = interrupts;
    settings.finish_interrupted = true;
    run_alone(
        settings, [&request] { return std::make_unique<IsolatedSolve>(request); },
        [&outcome](const IsolatedSolve &solve) { outcome = solve.outcome(); });
    return outcome;
}

}  // namespace velk::host
