// Host-side instance generation, through the same generator the module
// carries, built without metering.
#pragma once

#include "challenges/satisfiability/challenge.h"
#include "host/formats/challenge_value.h"

namespace velk::host {

// The challenge that `seed` and `track` define. Throws std::invalid_argument
// naming the track when its variable count is outside 1..2147483646 in its
// low 32 bits, or when the instance is too large to build.
ChallengeValue generate_challenge(const Seed &seed,
                                  const velk_challenges::satisfiability::Track &track);

}  // namespace velk::host
