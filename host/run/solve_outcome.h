// How an isolated solve ended, told from what its child left: the records
// it streamed, its exit status or signal, and its standard output (where
// fuel exhaustion prints the runtime signature).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/formats/challenge_value.h"
#include "host/run/module.h"
#include "host/run/solve_records.h"
#include "host/run/solve_status.h"
#include "host/supervise/child_process.h"

namespace velk::host {

// "SIGSEGV" and the like; "signal N" for a number without a name.
std::string signal_name(int signal_number);

struct IsolatedOutcome {
    SolveStatus status = SolveStatus::Unknown;
    // Every report that reached the host, in order, up to the child's end.
    std::vector<std::vector<uint8_t>> reports;
    // The module's error message, or why the child could not solve.
    std::optional<std::string> error;
    // How the reports broke the boundary's contract (a wrong length, a value
    // other than 0 and 1, too many), when they did: the solve's error then.
    std::optional<std::string> report_problem;
    // True when the child failed before calling entry_point (the module
    // could not be loaded, say): a fault of the set-up, not of the solve.
    bool setup_failed = false;
    // The metering figures before the call, and after it: when it returned,
    // or at the process's exit when the module ended it.
    std::optional<MeteringFigures> before;
    std::optional<MeteringFigures> after;
    // The signature the module printed when its fuel ran out.
    std::optional<uint64_t> printed_signature;
    std::optional<int> signal_number;
    // The memory limit the child ran under, and the request it refused.
    uint64_t memory_limit = 0;
    std::optional<uint64_t> refused_bytes;
    // From fork to reaping, seen by the parent.
    double wall_seconds = 0;
    // The child's CPU time (user + system) and peak resident set, from the
    // kernel's accounting when it was reaped; absent when it gave none.
    std::optional<double> cpu_seconds;
    std::optional<uint64_t> peak_rss_bytes;
    // The entry_point call alone, timed in the child; absent unless it returned.
    std::optional<double> call_seconds;
    // Its set-up and search apart, when the request asked (solve.h).
    std::optional<double> setup_seconds;
    std::optional<double> search_seconds;
    // What the child wrote on standard error (the module's failure reports),
    // and the tail of what it wrote on standard output (where the module
    // writes nothing but the signature line when its fuel runs out).
    std::string diagnostics;
    std::string output;
    // What the call left in the child's process, once it returned.
    std::optional<CallResidue> residue;
    // Processes the module started were still there when the solve ended,
    // and were killed.
    bool descendants_killed = false;
    // What a counting build's solve counted (SolveRequest::flip_counting).
    std::optional<uint64_t> counted_flips;
    // The flips of the solve, from its counting run (flip_count.h); absent
    // when not known, with the reason in flips_note when there is one to
    // tell.
    std::optional<uint64_t> flips;
    std::optional<std::string> flips_note;
    // Which limit ended a `timeout`: "wall" (timeout_seconds) or "cpu".
    std::optional<std::string> limit_met;
    // The processes of the solve's tree velk saw (the child included).
    uint64_t processes = 0;

    // Fuel charged during the call, when both figures are known.
    std::optional<uint64_t> fuel_used() const;
};

// The outcome of `end`; `challenge` is the one solved, against which the
// last report is checked.
IsolatedOutcome classify_outcome(const ChildEnd &end, const ChallengeValue &challenge);

}  // namespace velk::host
