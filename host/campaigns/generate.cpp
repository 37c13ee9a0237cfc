#include "host/campaigns/generate.h"

#include <string>

#include "challenges/satisfiability/challenge.h"
#include "host/formats/input_error.h"
#include "host/formats/out_of_memory.h"
#include "host/run/allocator.h"
#include "host/run/memory_limit.h"

namespace velk::host {

namespace {

// While it lives, a request the allocation entry points refuse throws
// OutOfMemory (whose message velk prints) instead of ending the process:
// the generator runs in velk's own process, not in a child.
class RefusalThrows {
public:
    RefusalThrows() : previous_(set_alloc_error_handler(throw_refusal)) {}
    ~RefusalThrows() { set_alloc_error_handler(previous_); }
    RefusalThrows(const RefusalThrows &) = delete;
    RefusalThrows &operator=(const RefusalThrows &) = delete;

private:
    [[noreturn]] static void throw_refusal(size_t size, size_t) {
        throw OutOfMemory(size, "generating the challenge");
    }
    AllocErrorHandler previous_;
};

}  // namespace

ChallengeValue generate_challenge(const Seed &seed, const Track &track) {
    // The generator raises an internal failure, reported on standard error,
    // for a track it cannot build: every such track is refused here first,
    // with one plain message. The generator would take the count's low 32
    // bits: the host refuses a count beyond what any challenge may hold
    // instead.
    if (track.num_variables < 1 || track.num_variables > kMaxVariables)
        throw InputError("track " + format_track(track) + ": the variable count must lie in 1.." +
                         std::to_string(kMaxVariables) + ".");
    // Tables beyond the machine's memory, or beyond any the generator can shape.
    check_track_fits(track);

    uint8_t seed_bytes[32];
    for (size_t i = 0; i < seed.size(); ++i) seed_bytes[i] = seed[i];
    ChallengeValue value;
    {
        RefusalThrows refusal_throws;
        velk_challenges::satisfiability::Challenge challenge =
            velk_challenges::satisfiability::Challenge::generate_instance(
                seed_bytes, {track.num_variables, track.clause_ratio_permille});
        value.clauses.reserve(challenge.clauses.size());
        for (const auto &clause : challenge.clauses)
            value.clauses.push_back(ClauseList::Clause(clause.data(), clause.size()));
    }
    value.seed = seed;
    value.num_variables = track.num_variables;
    return value;
}

}  // namespace velk::host
