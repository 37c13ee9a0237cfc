/*
 * Reduces the facts of a finished run and its parsed output to one SolveStatus with an
 * explanation. classify_external_outcome walks a fixed ladder: reasons outside the solver's answer
 * come first and return early, then contradictions within the answer, and last the claim itself. A
 * claim of satisfiability goes on to judge_model, which checks the printed model against the
 * instance. The order of the tests is the precedence of the reasons, so moving one changes results
 * when several hold at once.
 */
#include "host/external/external_outcome.h"

#include <sys/wait.h>

#include "host/formats/verify.h"
#include "host/supervise/child_process.h"

namespace velk::host {

namespace {

// Gives the word as it stands in a status line, for quoting in messages. The return after the
// switch covers a value outside the enumerators.
const char *claim_word(ClaimedStatus claim) {
    switch (claim) {
        case ClaimedStatus::Satisfiable:
            return "SATISFIABLE";
        case ClaimedStatus::Unsatisfiable:
            return "UNSATISFIABLE";
        case ClaimedStatus::Unknown:
            return "UNKNOWN";
    }
    return "UNKNOWN";
}

// Codes other than 10 and 20, 0 included, yield no claim at all, which the caller keeps apart from
// a claim of Unknown.
std::optional<ClaimedStatus> exit_claim(int code) {
    if (code == 10) return ClaimedStatus::Satisfiable;
    if (code == 20) return ClaimedStatus::Unsatisfiable;
    return std::nullopt;
}

// Sets status and model together: "missing", "unreadable" and "fails" go with Wrong, "satisfies"
// with Satisfied. Presence and readability are tested first, so verify_assignment is only given
// values that were read without fault.
void judge_model(ExternalOutcome &outcome, const CompetitionAnswer &answer,
                 const ChallengeValue &challenge, const std::string &instance_name) {
    auto wrong = [&outcome](const char *model, const std::string &why) {
        outcome.status = SolveStatus::Wrong;
        outcome.model = model;
        outcome.error = why;
    };
    if (!answer.has_values)
        return wrong("missing", "it claims satisfiability but prints no model ('v' lines)");
    if (answer.value_fault)
        return wrong("unreadable", "its model is unreadable: " + *answer.value_fault);
    // A model whose final 0 is left out (as some solvers print it) is
    // judged as it stands: the check against every clause decides.
    Verdict verdict = verify_assignment(
        challenge, Assignment{answer.values, SolutionForm::ValueLines}, instance_name, "its model");
    if (verdict.failing_clause) return wrong("fails", verdict.message);
    outcome.status = SolveStatus::Satisfied;
    outcome.model = "satisfies";
}

}  // namespace

ExternalOutcome classify_external_outcome(const ExternalEnd &end, const CompetitionAnswer &answer,
                                          const ChallengeValue &challenge,
                                          const std::string &instance_name) {
    // The measurements are copied before any test, so every early return below still carries them.
    ExternalOutcome outcome;
    outcome.output_cut = end.output_cut;
    outcome.descendants_killed = end.descendants_killed;
    outcome.wall_seconds = end.wall_seconds;
    outcome.cpu_seconds = end.cpu_seconds;
    outcome.peak_memory_bytes = end.peak_memory_bytes;
    outcome.flips = answer.flips;
    outcome.processes = end.processes;
    int status = end.wait_status;
    auto error = [&outcome](const std::string &why) {
        outcome.status = SolveStatus::Error;
        outcome.error = why;
    };
    // Must come first: a child that could not start still has an exit status, which would
    // otherwise be reported as the solver's own.
    if (end.start_failure) {
        error(*end.start_failure);
        return outcome;
    }
    if (end.interrupted) {
        outcome.status = SolveStatus::Interrupted;
        return outcome;
    }
    if (end.signal_from_run != 0) {
        error(run_signal_text(end.signal_from_run, end.signal_sender));
        return outcome;
    }
    if (end.supervisor_lost) {
        error(kSupervisorLostText);
        return outcome;
    }
    // Tested ahead of the signal case, because a run velk ended may have died by a signal that
    // says nothing about the solver. When both flags are set, "cpu" is the limit named.
    if (end.timed_out || end.cpu_limited) {
        outcome.status = SolveStatus::Timeout;
        outcome.limit_met = end.cpu_limited ? "cpu" : "wall";
        return outcome;
    }
    if (end.memory_exceeded) {
        outcome.status = SolveStatus::MemoryLimit;
        return outcome;
    }
    // Also ahead of the signal and the answer: velk ended this run, and a cut output may lack its
    // status line or part of its model.
    if (end.output_cut) {
        error("its standard output reached " + std::to_string(answer.bytes) +
              " bytes, the bound of a run; velk cut it there and ended the run");
        return outcome;
    }
    if (WIFSIGNALED(status)) {
        outcome.status = SolveStatus::Signal;
        outcome.signal_number = WTERMSIG(status);
        return outcome;
    }
    // A wait status that is no normal exit counts as code 0, and so makes no claim.
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
    auto wrong = [&outcome](const std::string &why) {
        outcome.status = SolveStatus::Wrong;
        outcome.error = why;
    };
    if (answer.conflicting_status) {
        wrong("its status lines contradict each other");
        return outcome;
    }
    std::optional<ClaimedStatus> by_code = exit_claim(code);
    // Only 10 and 20 can disagree with a status line. "s UNKNOWN" with exit status 20 is wrong,
    // while "s SATISFIABLE" with exit status 0 passes and has its model judged.
    if (answer.status && by_code && *answer.status != *by_code) {
        wrong(std::string("its status line reads 's ") + claim_word(*answer.status) +
              "' but its exit status is " + std::to_string(code));
        return outcome;
    }
    std::optional<ClaimedStatus> claim = answer.status ? answer.status : by_code;
    // The status is still the default Unknown here. An unreadable status line is an error even
    // with exit status 0; exit status 0 with neither status line nor model stays Unknown without a
    // note.
    if (!claim) {
        if (answer.unreadable_status)
            error("its status line 's " + *answer.unreadable_status +
                  "' is none of SATISFIABLE, UNSATISFIABLE and UNKNOWN");
        else if (code != 0)
            error("it exited with status " + std::to_string(code) + " without a status line" +
                  (end.first_diagnostic.empty()
                       ? std::string()
                       : "; its standard error begins '" + end.first_diagnostic + "'"));
        else if (answer.has_values)
            outcome.note = "it printed a model ('v' lines from line " +
                           std::to_string(answer.first_value_line) +
                           ") but no status line and exited with status 0: recorded unknown, "
                           "its model unchecked";
        return outcome;
    }
    switch (*claim) {
        case ClaimedStatus::Satisfiable:
            judge_model(outcome, answer, challenge, instance_name);
            break;
        case ClaimedStatus::Unsatisfiable:
            // Any printed values contradict this claim, so they are not checked against the
            // instance.
            if (answer.has_values)
                wrong("it claims unsatisfiability and prints a model ('v' lines)");
            else
                outcome.status = SolveStatus::Unsatisfiable;
            break;
        case ClaimedStatus::Unknown:
            outcome.status = SolveStatus::Unknown;
            break;
    }
    return outcome;
}

}  // namespace velk::host
