// The conformance check of a module against the boundary's contract: what
// an author runs before anyone else loads the module. Each check looks at
// the module from outside, as velk meets it: its ELF tables, its help in a
// child process, and isolated solves of a small built-in set of challenges
// (generated tracks and a few edge cases), each solved twice, in fresh
// processes, plus one solve with a hyperparameter text and, for a metered
// module, one per challenge with the budget set to the fuel it used less
// one. Every call runs contained (isolated_solve.h), bounded in time and
// memory, so that a hostile module fails its checks and ends nothing else.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/formats/challenge_value.h"
#include "host/run/module_copy.h"
#include "host/supervise/interrupt_signals.h"

namespace velk::host {

struct ModuleCheckRequest {
    std::string module_path;
    // Its bytes as read once before the checks (module_copy.h), which every
    // call loads and the exports are read from; none: the file.
    std::shared_ptr<const ModuleCopy> module_copy;
    // The bound of each call and of the help, in seconds.
    double timeout_seconds = 10;
    // The bytes each call may hold through the allocation entry points
    // (and, around them, the address-space bound that follows from it).
    uint64_t memory_limit = uint64_t{256} << 20;
    // Solves running at once.
    unsigned jobs = 1;
};

enum class CheckResult { Pass, Fail, Skip };

struct CheckLine {
    std::string name;
    CheckResult result = CheckResult::Pass;
    // Why, in one sentence: what was seen, or why the check was skipped.
    std::string why;
};

struct ModuleCheck {
    std::string module_path;
    std::vector<CheckLine> checks;
    // The module charged fuel: the fuel checks ran.
    bool metered = false;
    // A SIGINT or SIGTERM stopped the solves; the checks are not made.
    bool interrupted = false;

    // No check failed (skipped ones aside).
    bool passed() const;
};

// One challenge of the built-in set, and what the checks call it.
struct CheckChallenge {
    std::string name;
    ChallengeValue challenge;
};

// The built-in set, the same on every run.
std::vector<CheckChallenge> check_challenges();

// The hyperparameter text handed over in the check of its release.
inline constexpr char kCheckHyperparameters[] = R"({"check": "released by the module"})";

// Runs every check on the module. Throws SupervisionError when the
// system refuses the processes.
ModuleCheck check_module(const ModuleCheckRequest &request,
                         const InterruptGuard *interrupts = nullptr);

// A line per check: "pass", "fail" or "skip", its name and why; then one
// line of the totals.
std::string module_check_text(const ModuleCheck &check);

// {"module", "metered", "passed", "checks": [{"check", "result", "why"}]}.
nlohmann::ordered_json module_check_json(const ModuleCheck &check);

}  // namespace velk::host
