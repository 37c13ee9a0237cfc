// How an external solver's run ended, told from what it left: its exit
// status or signal, velk's reasons for ending it, and what its standard
// output claimed, every claimed model checked against the instance.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/formats/challenge_value.h"
#include "host/formats/competition_output.h"
#include "host/run/solve_status.h"

namespace velk::host {

// What a run of an external solver left when it was reaped.
struct ExternalEnd {
    int wait_status = 0;
    // Why velk ended it, if it did.
    bool interrupted = false;
    bool timed_out = false;
    bool memory_exceeded = false;
    bool cpu_limited = false;
    // A process of its tree sent velk (or the run's keeper) a signal, which
    // velk took for the run's fault; the keeper was killed by the run.
    int signal_from_run = 0;
    int signal_sender = 0;
    bool supervisor_lost = false;
    // The processes of its tree velk saw.
    uint64_t processes = 0;
    // Its standard output passed the bound and was cut (velk then ended it).
    bool output_cut = false;
    // Whether velk killed processes of the run's group left after its end.
    bool descendants_killed = false;
    double wall_seconds = 0;
    // From the kernel's accounting of the reaped process (and those of its
    // descendants it waited for): user plus system time, and the largest
    // resident set, in bytes.
    double cpu_seconds = 0;
    uint64_t peak_memory_bytes = 0;
    // The first line of its standard error, escaped and cut short.
    std::string first_diagnostic;
    // Why the program could not be started (exec failed: it is gone, or no
    // longer executable), when it could not.
    std::optional<std::string> start_failure;
};

struct ExternalOutcome {
    SolveStatus status = SolveStatus::Unknown;
    // Why the status is what it is, in words, where that is not obvious:
    // what is false in a wrong answer, how an error came about.
    std::optional<std::string> error;
    std::optional<int> signal_number;
    // What velk found of the model of a claim of satisfiability: it
    // "satisfies" the instance, "fails" a clause, is "unreadable" (a word
    // that is no literal, a variable out of range or given both values) or
    // "missing"; absent when the run claimed no satisfiability.
    std::optional<std::string> model;
    // What velk noticed of the run beyond its status, for the reader: a
    // model printed without any claim, recorded unknown.
    std::optional<std::string> note;
    // The flips the run's output gave (OutputPatterns::flips), when it did.
    std::optional<uint64_t> flips;
    bool output_cut = false;
    bool descendants_killed = false;
    double wall_seconds = 0;
    double cpu_seconds = 0;
    uint64_t peak_memory_bytes = 0;
    // Which limit ended it (a timeout): "wall" or "cpu".
    std::optional<std::string> limit_met;
    uint64_t processes = 0;
};

// The outcome of a run that left `end` and printed `answer`, its model
// checked against `challenge` (named `instance_name` in messages). In
// order: a program that could not be started (error), interrupted, timeout, memory limit, a cut
// output (error), a signal; then the answer. The claim is the status line's, or the exit status's
// (10 satisfiable, 20 unsatisfiable) without one; a claim of satisfiability needs a model that
// satisfies every clause (its final 0 may be left out), and is `wrong` otherwise; a claim of
// unsatisfiability is taken as it is
// (`unsatisfiable`; velk cannot check it) unless a model comes with it. A
// status line and an exit status of 10 or 20 that disagree, or two status
// lines that do, are `wrong`. Without any claim, an exit status of 0 is
// `unknown` and any other an `error`.
ExternalOutcome classify_external_outcome(const ExternalEnd &end, const CompetitionAnswer &answer,
                                          const ChallengeValue &challenge,
                                          const std::string &instance_name);

}  // namespace velk::host
