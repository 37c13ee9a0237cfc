#include "host/run/memory_limit.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "host/formats/input_error.h"
#include "host/formats/size_text.h"
#include "host/formats/track_text.h"

namespace velk::host {

namespace {

// Each literal of the challenge that the child maps (the parent's own,
// handed over in place).
constexpr uint64_t kBytesPerLiteral = 4;
// The generator's literal and sign tables and each clause's own list, and
// the host's copy: well over this per clause.
constexpr uint64_t kGeneratedBytesPerClause = 64;

// a * b + c, saturating at the largest value.
uint64_t saturating(uint64_t a, uint64_t b, uint64_t c = 0) {
    uint64_t product = 0, sum = 0;
    // The builtins return true on overflow. A saturated result passed on as c stays at the largest
    // value, so calls can be chained.
    if (__builtin_mul_overflow(a, b, &product) || __builtin_add_overflow(product, c, &sum))
        return UINT64_MAX;
    return sum;
}

}  // namespace

uint64_t physical_memory_bytes() {
    long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGE_SIZE);
    // sysconf gives -1 for a value it cannot tell; the 0 returned then means unknown, and the
    // checks against physical memory are skipped.
    if (pages <= 0 || page <= 0) return 0;
    return saturating(static_cast<uint64_t>(pages), static_cast<uint64_t>(page));
}

uint64_t parse_memory_limit(std::string_view text) {
    uint64_t limit = parse_size(text);
    uint64_t physical = physical_memory_bytes();
    if (physical != 0 && limit > physical)
        throw InputError("--memory-limit: " + std::string(text) + " (" + size_text(limit) +
                         ") is more than the machine's memory (" + size_text(physical) + ").");
    return limit;
}

uint64_t least_solve_bytes(uint64_t num_variables, uint64_t num_clauses, uint64_t num_literals,
                           const KnownSolver *solver) {
    uint64_t tables = solver ? solver->least_table_bytes(num_variables, num_clauses) : 0;
    return saturating(num_literals, kBytesPerLiteral, tables);
}

namespace {

void check_fits(uint64_t num_variables, uint64_t num_clauses, uint64_t num_literals, uint64_t limit,
                const std::string &source, const KnownSolver *solver) {
    uint64_t least = least_solve_bytes(num_variables, num_clauses, num_literals, solver);
    if (least > limit)
        throw MemoryLimitError(
            source + ": solving " + std::to_string(num_variables) + " variables and " +
            std::to_string(num_clauses) + " clauses takes at least " + size_text(least) +
            ", beyond the memory limit of " + size_text(limit) + " (--memory-limit raises it).");
}

}  // namespace

void check_solve_fits(const ChallengeValue &challenge, uint64_t limit, const std::string &source,
                      const KnownSolver *solver) {
    check_fits(challenge.num_variables, challenge.clauses.size(), challenge.clauses.literal_count(),
               limit, source, solver);
}

void check_track_solve_fits(const Track &track, uint64_t limit, const KnownSolver *solver) {
    check_track_fits(track);
    // Clauses of three literals each.
    uint64_t count = track_clause_count(track);
    check_fits(track.num_variables, count, count > UINT64_MAX / 3 ? UINT64_MAX : 3 * count, limit,
               "track " + format_track(track), solver);
}

void check_track_fits(const Track &track) {
    double clauses = double(track_clause_count(track));
    double least = clauses * double(kGeneratedBytesPerClause);
    // Where the machine's memory is unknown, the bound is what a table's
    // size can be at all, so that the generator never meets a table shape
    // it cannot make.
    uint64_t physical = physical_memory_bytes();
    double room = physical == 0 ? double(INT64_MAX) : double(physical);
    if (least <= room) return;
    char text[160];
    std::snprintf(text, sizeof text, "its %.0f clauses need at least %.4g bytes, more than",
                  clauses, least);
    std::string bound = physical == 0 ? "any table may hold (2^63 bytes)"
                                      : "the machine's memory (" + size_text(physical) + ")";
    throw MemoryLimitError("track " + format_track(track) + ": " + text + " " + bound + ".");
}

uint64_t module_run_resident_bound(uint64_t limit) {
    return saturating(limit, 1, kModuleRunMargin);
}

bool module_process_bounds_apply() {
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
    return false;
#endif
#endif
    return true;
}

uint64_t child_address_space(uint64_t mapped, uint64_t limit) {
    return saturating(module_run_resident_bound(limit), 1, saturating(mapped, 1, kUntouchedRoom));
}

namespace {

// Lowers the soft limit `resource` to `bound` where it is higher.
void lower_limit(int resource, uint64_t bound) {
    if (bound >= RLIM_INFINITY) return;
    struct rlimit current {};
    if (getrlimit(resource, &current) != 0 || current.rlim_cur <= bound) return;
    struct rlimit lowered {
        static_cast<rlim_t>(bound), current.rlim_max
    };
    setrlimit(resource, &lowered);
}

}  // namespace

void limit_address_space(uint64_t limit) {
    if (!module_process_bounds_apply()) return;
    // What is mapped now: the first number of statm, in pages.
    FILE *statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return;
    unsigned long long pages = 0;
    bool read = std::fscanf(statm, "%llu", &pages) == 1;
    std::fclose(statm);
    if (!read) return;
    uint64_t mapped = saturating(pages, static_cast<uint64_t>(sysconf(_SC_PAGE_SIZE)));
    lower_limit(RLIMIT_AS, child_address_space(mapped, limit));
}

namespace {

// This process's resident bytes (the second number of statm), read
// without allocating; 0 when unknown.
uint64_t resident_now() {
    int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[128];
    ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0) return 0;
    ssize_t at = 0;
    while (at < got && text[at] != ' ') ++at;
    uint64_t pages = 0;
    for (++at; at < got && text[at] >= '0' && text[at] <= '9'; ++at)
        pages = saturating(pages, 10, static_cast<uint64_t>(text[at] - '0'));
    return saturating(pages, static_cast<uint64_t>(sysconf(_SC_PAGE_SIZE)));
}

}  // namespace

void limit_committed_memory(uint64_t limit) {
    lower_limit(RLIMIT_DATA, saturating(saturating(limit, 1, kUntouchedRoom), 1, resident_now()));
}

}  // namespace velk::host
