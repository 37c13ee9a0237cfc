#include "host/campaigns/generate.h"

#include <stdexcept>
#include <string>

#include "host/formats/input_error.h"
#include "host/formats/track_text.h"
#include "host/run/memory_limit.h"
#include "support/failure.h"

namespace velk::host {

using velk_challenges::satisfiability::Challenge;
using velk_challenges::satisfiability::Track;

ChallengeValue generate_challenge(const Seed &seed, const Track &track) {
    // The generator reports a bad variable count as an internal failure on
    // standard error; a user's mistake deserves only the plain message. The
    // generator would take the count's low 32 bits: the host refuses a count
    // beyond what any challenge may hold instead.
    if (track.num_variables < 1 || track.num_variables > kMaxVariables)
        throw InputError("track " + format_track(track) + ": the variable count must lie in 1.." +
                         std::to_string(kMaxVariables) + ".");

    check_track_fits(track);

    uint8_t seed_bytes[32];
    for (size_t i = 0; i < seed.size(); ++i) seed_bytes[i] = seed[i];
    ChallengeValue value;
    try {
        Challenge challenge = Challenge::generate_instance(seed_bytes, track);
        value.clauses.reserve(challenge.clauses.size());
        for (const auto &clause : challenge.clauses)
            value.clauses.emplace_back(clause.begin(), clause.end());
    } catch (const velk::InternalFailure &) {
        throw InputError("track " + format_track(track) +
                         ": the instance is too large to generate.");
    }
    value.seed = seed;
    value.num_variables = track.num_variables;
    return value;
}

}  // namespace velk::host
