/*
 * Decides after a metered solve whether its flips call for a second run on a counting build, and
 * writes a count or a note into the metered outcome. In count, learn_from_clauses may first settle
 * search.runs, needed picks the mode from it, request derives the second run, and record compares
 * the two outcomes. The caller owns the ChallengeSearch and must pass the same one for further
 * solves of a challenge to reuse what was learnt.
 */
#include "host/run/flip_count.h"

#include <unistd.h>

#include "host/run/isolated_solve.h"
#include "host/run/sat_maximize.h"
#include "satisfiability/sat_maximize/counting/flip_count.h"

namespace velk::host {

namespace {

namespace counting = velk_algorithms::satisfiability::sat_maximize;

constexpr char kCountingFile[] = "sat_maximize_counting.so";

// The search found its solution and reported it; the fuel ran out as the
// report returned, the search's fuel being committed there.
bool reported_then_ran_out_of_fuel(const IsolatedOutcome &metered) {
    // A single report is not taken for a solution: fuel exhausted after 1 report gives false,
    // after 2 gives true.
    return metered.status == SolveStatus::FuelExhausted && metered.reports.size() > 1;
}

}  // namespace

std::optional<std::string> counting_build_path(const std::string &module_path,
                                               const KnownSolver *solver) {
    // Compares addresses, so a null solver, or any object other than the one sat_maximize() refers
    // to, has no counting build.
    if (solver != &sat_maximize()) return std::nullopt;
    size_t slash = module_path.rfind('/');
    std::string path =
        (slash == std::string::npos ? std::string() : module_path.substr(0, slash + 1)) +
        kCountingFile;
    // The path keeps the module's folder, "a/b.so" giving "a/" plus the file name. A module that
    // is itself the counting file is not paired with itself.
    if (path == module_path || access(path.c_str(), R_OK) != 0) return std::nullopt;
    return path;
}

FlipCounter::FlipCounter(const std::optional<std::string> &counting_path, const KnownSolver *solver)
    : copy_(counting_path ? std::make_shared<const ModuleCopy>(*counting_path) : nullptr),
      solver_(solver) {}

void FlipCounter::learn_from_clauses(const IsolatedOutcome &metered,
                                     const ChallengeValue &challenge,
                                     ChallengeSearch &search) const {
    // Only ever sets true: when always_searches says no, runs stays empty and needed asks for a
    // set-up run.
    if (metered.status == SolveStatus::Unknown && !search.runs && solver_ != nullptr &&
        solver_->always_searches(challenge))
        search.runs = true;
}

FlipCounting FlipCounter::needed(const IsolatedOutcome &metered,
                                 const ChallengeSearch &search) const {
    if (!copy_) return FlipCounting::None;
    if (metered.status == SolveStatus::Satisfied || reported_then_ran_out_of_fuel(metered))
        return FlipCounting::Whole;
    if (metered.status == SolveStatus::Unknown && !search.runs) return FlipCounting::SetUpOnly;
    return FlipCounting::None;
}

SolveRequest FlipCounter::request(const SolveRequest &metered, FlipCounting mode) const {
    SolveRequest counting_request = metered;
    // Needs a counting build: copy_ is null without one, and needed then answers None, so count
    // never gets here.
    counting_request.module_path = copy_->path();
    counting_request.module_copy = copy_;
    counting_request.flip_counting = mode;
    counting_request.phase_request_bytes.reset();
    counting_request.on_report = nullptr;
    return counting_request;
}

void FlipCounter::record(IsolatedOutcome &metered, FlipCounting mode,
                         const IsolatedOutcome *counted, ChallengeSearch &search) const {
    if (mode == FlipCounting::None) {
        // The first test asks whether the answer is known, *search.runs what it is: known true
        // gives the whole budget, known false gives 0 flips.
        if (metered.status == SolveStatus::Unknown && search.runs)
            metered.flips = *search.runs ? search.max_flips : 0;
        else if (!copy_)
            metered.flips_note = "no counting build of the module's solver beside it";
        return;
    }
    // The counting build charges no fuel, so where the metered run ran out just as it reported its
    // solution, the counted one should end satisfied. From here on counted must not be null.
    SolveStatus expected =
        reported_then_ran_out_of_fuel(metered) ? SolveStatus::Satisfied : metered.status;
    if (counted->status != expected) {
        metered.flips_note = "the counting build's run ended " +
                             std::string(status_name(counted->status)) +
                             " where the module's ended " + std::string(status_name(expected));
        return;
    }
    if (counted->reports != metered.reports) {
        metered.flips_note = "the counting build's reports differ from the module's";
        return;
    }
    if (!counted->counted_flips) {
        metered.flips_note = "the counting build's run counted nothing";
        return;
    }
    uint64_t flips = *counted->counted_flips;
    if (mode == FlipCounting::Whole) {
        metered.flips = flips;
        return;
    }
    // After a set-up run the counter holds either the marker kSearchWouldRun, which stands for the
    // full budget, or a count that is itself the result. Storing runs spares later unknown solves
    // of this challenge the run.
    search.runs = flips == counting::kSearchWouldRun;
    metered.flips = *search.runs ? search.max_flips : flips;
}

void FlipCounter::count(IsolatedOutcome &metered, const SolveRequest &request,
                        ChallengeSearch &search, const InterruptGuard *interrupts) const {
    learn_from_clauses(metered, *request.challenge, search);
    FlipCounting mode = needed(metered, search);
    if (mode == FlipCounting::None) return record(metered, mode, nullptr, search);
    // this-> is needed because the parameter request hides the method of that name.
    IsolatedOutcome counted = run_isolated(this->request(request, mode), interrupts);
    record(metered, mode, &counted, search);
}

}  // namespace velk::host
