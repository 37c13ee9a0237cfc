// One call of a module's entry_point with the host's recorder answering each
// report as a script says (record, return an error, throw), and the
// challenges the tests share: one per way a solve can end.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/formats/challenge_value.h"
#include "host/run/module.h"

namespace velk::testing {

using host::ChallengeValue;
using host::MeteringFigures;
using host::Module;

// What the callback does with one report, after copying it.
enum class Reply { Record, ReturnError, ThrowStd, ThrowInt };

struct CallScript {
    // The reply to report i; reports past the list get `otherwise`.
    std::vector<Reply> replies;
    Reply otherwise = Reply::Record;

    Reply reply_to(size_t report) const {
        return report < replies.size() ? replies[report] : otherwise;
    }
};

struct CallRequest {
    const ChallengeValue *challenge = nullptr;
    std::optional<std::string> text;   // absent when empty optional
    uint64_t extra_text_capacity = 0;  // text buffer capacity = length + this
    uint64_t extra_list_capacity = 0;  // unused room past every boundary list
    CallScript script;
    // Stored in __fuel_remaining before the call; none leaves it as it is.
    std::optional<int64_t> fuel;
};

struct CallResult {
    std::vector<std::vector<uint8_t>> reports;
    std::optional<std::string> error;
    uint64_t errors_released = 0;
    uint64_t errors_returned = 0;
    // Bytes of the text buffer handed to the module (0: none to release).
    uint64_t text_capacity = 0;
    // Before the call, and after it once its error object (if any) is released.
    MeteringFigures before, after;
    // host::allocator_live_bytes() around the call.
    int64_t live_before = 0, live_after = 0;
};

CallResult call_entry_point(Module &module, const CallRequest &request);

// How a solve of each challenge below ends.
enum class Ending {
    Satisfied,      // the search's report follows the first
    BudgetSpent,    // the search gives up: the first report only
    Contradiction,  // simplification empties a clause: the first report only
    Failure,        // an internal failure after the first report: the barrier's error
    Unreadable,     // the text is unreadable: no report, the barrier's error
};

struct Scenario {
    const char *name;
    ChallengeValue challenge;
    std::optional<std::string> text;
    Ending ending;
};

// One scenario per ending and per kind of malformed challenge, small enough
// to solve many times over.
std::vector<Scenario> scenarios();

inline void PrintTo(const Scenario &scenario, std::ostream *out) { *out << scenario.name; }

// A satisfiable generated challenge of `n` variables at ratio 3000 per mille.
ChallengeValue satisfiable(uint64_t n, uint8_t seed_byte);

// Every combination of signs over variables 1..3 of `n`: no assignment
// satisfies it, and no clause is a unit, so the search spends its whole flip
// budget. That budget falls as n grows: about 12 million flips for n = 3,
// a single flip for n = 2,000,000.
ChallengeValue unsatisfiable(uint64_t n = 3);

inline constexpr char kPanic[] = "Panic occurred calling solve_challenge";

}  // namespace velk::testing
