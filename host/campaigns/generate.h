// Host-side instance generation, through the same generator the module
// carries, built without metering. The one host file that calls into the
// challenge model's code.
#pragma once

#include "host/formats/challenge_value.h"
#include "host/formats/track_text.h"

namespace velk::host {

// The challenge that `seed` and `track` define. Throws InputError naming
// the track when its variable count is outside 1..2147483646,
// MemoryLimitError when its tables could never fit the machine, and
// OutOfMemory when the machine refuses them: each failure told in one
// line, the generator itself never reaching a failure of its own.
ChallengeValue generate_challenge(const Seed &seed, const Track &track);

}  // namespace velk::host
