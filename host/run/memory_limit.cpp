#include "host/run/memory_limit.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "host/formats/input_error.h"
#include "host/formats/size_text.h"
#include "host/formats/track_text.h"

namespace velk::host {

namespace {

constexpr uint64_t kBytesPerVariable = 40;
constexpr uint64_t kBytesPerClause = 48;
constexpr uint64_t kBytesPerLiteral = 4;
// The generator's literal and sign tables and each clause's own list, and
// the host's copy: well over this per clause.
constexpr uint64_t kGeneratedBytesPerClause = 64;

// a * b + c, saturating at the largest value.
uint64_t saturating(uint64_t a, uint64_t b, uint64_t c = 0) {
    uint64_t product = 0, sum = 0;
    if (__builtin_mul_overflow(a, b, &product) || __builtin_add_overflow(product, c, &sum))
        return UINT64_MAX;
    return sum;
}

}  // namespace

uint64_t physical_memory_bytes() {
    long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGE_SIZE);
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

uint64_t least_solve_bytes(uint64_t num_variables, uint64_t num_clauses, uint64_t num_literals) {
    uint64_t variables = saturating(num_variables, kBytesPerVariable);
    uint64_t clauses = saturating(num_clauses, kBytesPerClause, variables);
    return saturating(num_literals, kBytesPerLiteral, clauses);
}

uint64_t least_solve_bytes(const ChallengeValue &challenge) {
    uint64_t literals = 0;
    for (const auto &clause : challenge.clauses) literals += clause.size();
    return least_solve_bytes(challenge.num_variables, challenge.clauses.size(), literals);
}

namespace {

void check_fits(uint64_t num_variables, uint64_t num_clauses, uint64_t num_literals, uint64_t limit,
                const std::string &source) {
    uint64_t least = least_solve_bytes(num_variables, num_clauses, num_literals);
    if (least > limit)
        throw MemoryLimitError(
            source + ": solving " + std::to_string(num_variables) + " variables and " +
            std::to_string(num_clauses) + " clauses takes at least " + size_text(least) +
            ", beyond the memory limit of " + size_text(limit) + " (--memory-limit raises it).");
}

}  // namespace

void check_solve_fits(const ChallengeValue &challenge, uint64_t limit, const std::string &source) {
    uint64_t literals = 0;
    for (const auto &clause : challenge.clauses) literals += clause.size();
    check_fits(challenge.num_variables, challenge.clauses.size(), literals, limit, source);
}

void check_track_solve_fits(const velk_challenges::satisfiability::Track &track, uint64_t limit) {
    check_track_fits(track);
    // The generator's clause count, of three literals each.
    double clauses =
        std::floor(double(track.num_variables) * double(track.clause_ratio_permille) / 1000.0);
    auto count = static_cast<uint64_t>(clauses);
    check_fits(track.num_variables, count, count > UINT64_MAX / 3 ? UINT64_MAX : 3 * count, limit,
               "track " + format_track(track));
}

void check_track_fits(const velk_challenges::satisfiability::Track &track) {
    // The generator's clause count: floor(n * r / 1000) in double precision.
    double clauses =
        std::floor(double(track.num_variables) * double(track.clause_ratio_permille) / 1000.0);
    double least = clauses * double(kGeneratedBytesPerClause);
    uint64_t physical = physical_memory_bytes();
    if (physical == 0 || least <= double(physical)) return;
    char text[160];
    std::snprintf(text, sizeof text, "its %.0f clauses need at least %.4g bytes, more than",
                  clauses, least);
    throw MemoryLimitError("track " + format_track(track) + ": " + text +
                           " the machine's memory (" + size_text(physical) + ").");
}

}  // namespace velk::host
