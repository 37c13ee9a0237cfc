/*
 * Judges whether a solver module keeps its contract with the host, and reports each finding as
 * pass, fail or skip. The exported symbols and the help are tried first; then, unless the first
 * call fails to return, a fixed set of small challenges is solved in isolated processes, twice
 * each, once more with a hyperparameter text, and finally, if the module charges fuel, with a
 * budget one short of what it used. The checks then read the collected outcomes. An interruption
 * ends the work with only the first two checks filled in.
 */
#include "host/campaigns/module_check.h"

#include <elf.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>

#include <velk/boundary_names.h>

#include "host/campaigns/generate.h"
#include "host/formats/escaped_text.h"
#include "host/formats/printf_text.h"
#include "host/formats/seed_text.h"
#include "host/formats/track_text.h"
#include "host/run/elf_symbols.h"
#include "host/run/isolated_solve.h"
#include "host/run/module.h"
#include "host/run/module_help.h"
#include "host/run/solve.h"
#include "host/run/solve_defaults.h"
#include "host/supervise/solve_pool.h"

namespace velk::host {

namespace {

// A failing check names this many problems, then how many more there are.
constexpr size_t kProblemsNamed = 3;
// Of a text the module wrote, this many bytes are quoted.
constexpr size_t kQuotedBytes = 60;

// First and Second are identical calls, compared with each other for determinism. Text adds the
// hyperparameters, and Exhaustion repeats First with one unit of fuel less than First used.
enum class RunKind { First, Second, Text, Exhaustion };

// One call to make and, once the pool has run it, what came of it. The index names the challenge
// within the set from check_challenges(); until its solve completes, the outcome is default-made.
struct CheckRun {
    size_t challenge = 0;
    RunKind kind = RunKind::First;
    SolveRequest request;
    IsolatedOutcome outcome;
};

// The problems one check found, said as one line.
class Problems {
public:
    // A problem said once, however many calls showed it.
    void add(std::string problem) {
        if (std::find(problems_.begin(), problems_.end(), problem) == problems_.end())
            problems_.push_back(std::move(problem));
    }
    bool empty() const { return problems_.empty(); }
    const std::vector<std::string> &all() const { return problems_; }
    CheckLine line(const std::string &name, const std::string &when_none) const {
        if (problems_.empty()) return CheckLine{name, CheckResult::Pass, when_none};
        std::string why;
        for (size_t i = 0; i < problems_.size() && i < kProblemsNamed; ++i)
            why += (i == 0 ? "" : "; ") + problems_[i];
        // Five problems read as the first three joined by semicolons, then "; and 2 more".
        if (problems_.size() > kProblemsNamed)
            why += "; and " + std::to_string(problems_.size() - kProblemsNamed) + " more";
        return CheckLine{name, CheckResult::Fail, why};
    }

private:
    std::vector<std::string> problems_;
};

std::string quoted(const std::string &text) {
    // Cut before escaping, so the limit counts the module's own bytes and escapes may make the
    // quotation longer; 61 bytes show as 60 and "...".
    std::string shown = escaped(text.substr(0, kQuotedBytes));
    return "\"" + shown + (text.size() > kQuotedBytes ? "..." : "") + "\"";
}

std::string seconds_text(double seconds) { return printf_text("%g s", seconds); }

// "1 thread", "2 threads".
std::string count_of(uint64_t count, const char *singular, const char *plural) {
    return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

// Why a call did not return, said of the module.
std::string ending_text(const IsolatedOutcome &outcome, const ModuleCheckRequest &request) {
    // Only endings with a fixed wording are told apart here. The rest fall back on the outcome's
    // own error text, and on a general sentence when there is none.
    switch (outcome.status) {
        case SolveStatus::Signal:
            return "its process was killed by " + signal_name(outcome.signal_number.value_or(0));
        case SolveStatus::Timeout:
            return "it did not return within " + seconds_text(request.timeout_seconds);
        case SolveStatus::MemoryLimit:
            return "it asked for more memory than the limit of " +
                   std::to_string(request.memory_limit) + " bytes";
        case SolveStatus::FuelExhausted:
            return "it ran out of fuel";
        default:
            return outcome.error ? escaped(*outcome.error)
                                 : std::string("its process ended without an outcome");
    }
}

// The measured call time is the sign of a return, not the status, so a call that handed back an
// error object counts as returned too.
bool returned(const CheckRun &run) { return run.outcome.call_seconds.has_value(); }

// --- The exports, from the dynamic symbol table.

CheckLine exports_check(const std::string &path) {
    const char *kName = "exports";
    std::optional<std::vector<ElfSymbol>> symbols = dynamic_symbols(path);
    if (!symbols)
        return {kName, CheckResult::Fail,
                "the file has no readable dynamic symbol table: it is no 64-bit little-endian "
                "ELF shared object"};
    // An undefined entry is a reference the module itself makes, and a local one cannot be looked
    // up by the host, so neither counts as an export.
    auto find = [&](const char *name) -> const ElfSymbol * {
        for (const ElfSymbol &symbol : *symbols)
            if (symbol.defined && symbol.name == name &&
                (symbol.binding == STB_GLOBAL || symbol.binding == STB_WEAK))
                return &symbol;
        return nullptr;
    };
    Problems problems;
    for (const char *function : {boundary::kEntryPoint, boundary::kHelp}) {
        const ElfSymbol *symbol = find(function);
        // An indirect function passes as well: the dynamic loader resolves it to an ordinary one.
        if (symbol == nullptr)
            problems.add(std::string("it does not export the function ") + function);
        else if (symbol->type != STT_FUNC && symbol->type != STT_GNU_IFUNC)
            problems.add(std::string(function) + " is exported, but not as a function");
    }
    for (const char *global :
         {boundary::kFuelRemaining, boundary::kRuntimeSignature, boundary::kTotalMemoryUsage,
          boundary::kCurrMemoryUsage, boundary::kMaxMemoryUsage}) {
        const ElfSymbol *symbol = find(global);
        if (symbol == nullptr)
            problems.add(std::string("it does not export the global ") + global);
        else if (symbol->type != STT_OBJECT)
            problems.add(std::string(global) + " is exported, but not as a variable");
        // A sanitizer's build pads each global with a guard zone after it.
        else if (symbol->size < 8)
            problems.add(std::string(global) + " is " + std::to_string(symbol->size) +
                         " bytes, where it is a 64-bit word");
    }
    return problems.line(kName,
                         "entry_point and help are exported functions, and the five metering "
                         "globals exported 8-byte variables");
}

// --- The help, printed by a child process.

CheckLine help_check(const ModuleCheckRequest &request) {
    const char *kName = "help";
    try {
        std::string text = module_help_text(request.module_path, request.timeout_seconds);
        if (text.empty()) return {kName, CheckResult::Fail, "help returned but printed nothing"};
        return {kName, CheckResult::Pass,
                "help returned and printed " + std::to_string(text.size()) + " bytes"};
    } catch (const ModuleError &error) {
        // Its one sentence, as a line of the check.
        std::string why = error.what();
        if (!why.empty() && why.back() == '.') why.pop_back();
        return {kName, CheckResult::Fail, why};
    }
}

// --- The solves.

// Runs runs[from] to runs[to - 1].
void run_all(std::vector<CheckRun> &runs, size_t from, size_t to, const ModuleCheckRequest &request,
             const InterruptGuard *interrupts, bool &interrupted) {
    // Shared by the calls of start_next, which hands out one run at a time and an empty optional
    // at the end. An empty range thus starts nothing.
    size_t next = from;
    PoolJobs jobs;
    jobs.start_next = [&]() -> std::optional<PoolJob> {
        if (next == to) return std::nullopt;
        CheckRun &run = runs[next++];
        auto solve = std::make_unique<IsolatedSolve>(run.request);
        // The job takes ownership of the solve, so the callback keeps a plain pointer to it; that
        // pointer and the reference to the run must both be valid when the pool calls back.
        IsolatedSolve *running = solve.get();
        return PoolJob{std::move(solve), [&run, running] { run.outcome = running->outcome(); }};
    };
    PoolSettings settings;
    settings.jobs = std::max(1u, request.jobs);
    settings.interrupts = interrupts;
    // The flag is set here but never cleared, so an interruption in one batch is still seen after
    // a later one.
    if (run_pool(settings, jobs).interrupted) interrupted = true;
}

// Holds references, not copies: runs appended after it is built are seen by the checks asked for
// later, which the fuel exhaustion check depends on. The request, challenges and runs must outlive
// it.
struct Evaluation {
    const ModuleCheckRequest &request;
    const std::vector<CheckChallenge> &challenges;
    const std::vector<CheckRun> &runs;
    // The first call did not return, and no other was made.
    bool first_call_failed = false;

    bool any_returned() const { return std::any_of(runs.begin(), runs.end(), returned); }

    // A check of what returned calls left: skipped, saying so, when none did.
    CheckLine of_returned(const std::string &name, const Problems &problems,
                          const std::string &when_none) const {
        if (problems.empty() && !any_returned())
            return {name, CheckResult::Skip, "no call returned"};
        return problems.line(name, when_none);
    }

    std::string on(const CheckRun &run) const {
        std::string where = "on " + challenges[run.challenge].name;
        if (run.kind == RunKind::Text) where += " with a hyperparameter text";
        return where;
    }

    // The runs without a changed budget: both plain runs and the text's.
    template <class Visit>
    void for_each_full_run(Visit visit) const {
        // An exhaustion run is meant to die and to print a signature line, which would fail the
        // checks on returning and on standard output.
        for (const CheckRun &run : runs)
            if (run.kind != RunKind::Exhaustion) visit(run);
    }

    CheckLine calls_return() const {
        Problems problems;
        size_t calls = 0;
        for_each_full_run([&](const CheckRun &run) {
            ++calls;
            if (returned(run)) return;
            // The reports check spells out the contract problem, so this line only points to it
            // instead of describing the ending.
            if (run.outcome.report_problem)
                problems.add(on(run) +
                             ", velk ended the call at a report that broke the contract "
                             "(see reports)");
            else
                problems.add(on(run) + ", " + ending_text(run.outcome, request));
        });
        // Set only when the list was cut to its first run, so this follows that run's own problem
        // in the line.
        if (first_call_failed) problems.add("so no other call was made");
        return problems.line("calls return",
                             "all " + std::to_string(calls) + " calls returned, each within " +
                                 seconds_text(request.timeout_seconds) + " and its memory limit");
    }

    CheckLine error_objects() const {
        Problems problems;
        // Filled from the First runs alone, so that the number of names under a message counts
        // challenges; with the Second runs added, a repeated error would count twice.
        std::map<std::string, std::vector<std::string>> messages;
        for_each_full_run([&](const CheckRun &run) {
            if (!returned(run) || !run.outcome.residue) return;
            const CallResidue &residue = *run.outcome.residue;
            if (!residue.error_returned) return;
            // A missing message is tested first, as the later tests look at its text; at most one
            // problem is added per call.
            if (residue.error_message_missing)
                problems.add(on(run) + ", the error object returned gave a null message");
            else if (residue.error_message_not_utf8)
                problems.add(on(run) + ", the error's message is not UTF-8: " +
                             quoted(run.outcome.error.value_or("")));
            else if (residue.error_message_bytes > kKeptMessageBytes)
                problems.add(on(run) + ", the error's message is " +
                             std::to_string(residue.error_message_bytes) +
                             " bytes long, more than the " + std::to_string(kKeptMessageBytes) +
                             " velk keeps of it");
            else if (run.outcome.error && run.kind == RunKind::First)
                messages[*run.outcome.error].push_back(challenges[run.challenge].name);
        });
        std::string none = "no call returned an error";
        if (!messages.empty()) {
            none = "the errors returned carry UTF-8 messages and were released:";
            for (const auto &[message, names] : messages)
                none += " " + quoted(message) + " on " + std::to_string(names.size()) +
                        (names.size() == 1 ? " challenge" : " challenges");
        }
        return of_returned("error objects", problems, none);
    }

    CheckLine reports() const {
        Problems problems;
        size_t count = 0;
        // Exhaustion runs are included: reports made before the fuel ran out must keep the
        // contract as well.
        for (const CheckRun &run : runs) {
            count += run.outcome.reports.size();
            if (run.outcome.report_problem)
                problems.add(on(run) + ", " + *run.outcome.report_problem);
        }
        if (count == 0 && problems.empty())
            return {"reports", CheckResult::Skip, "no call made a report"};
        return problems.line("reports", "all " + std::to_string(count) +
                                            " reports hold one value, 0 or 1, per variable");
    }

    CheckLine deterministic() const {
        Problems problems;
        // Counts the pairs really compared; at zero the check is skipped, since an empty list of
        // problems would otherwise read as agreement.
        size_t compared = 0;
        for (size_t index = 0; index < challenges.size(); ++index) {
            const CheckRun *first = nullptr, *second = nullptr;
            for (const CheckRun &run : runs) {
                if (run.challenge != index) continue;
                if (run.kind == RunKind::First) first = &run;
                if (run.kind == RunKind::Second) second = &run;
            }
            if (first == nullptr || second == nullptr || !returned(*first) || !returned(*second))
                continue;
            ++compared;
            const IsolatedOutcome &a = first->outcome, &b = second->outcome;
            std::vector<std::string> differ;
            if (a.reports != b.reports) differ.push_back("reports");
            if (a.fuel_used() != b.fuel_used()) differ.push_back("fuel used");
            // The signature and memory figures are compared only where both calls left them; when
            // either side lacks them, the reports and fuel are still compared.
            if (a.after && b.after) {
                if (a.after->runtime_signature != b.after->runtime_signature)
                    differ.push_back("signature");
                if (a.after->total_memory_usage != b.after->total_memory_usage ||
                    a.after->curr_memory_usage != b.after->curr_memory_usage ||
                    a.after->max_memory_usage != b.after->max_memory_usage)
                    differ.push_back("memory figures");
            }
            if (differ.empty()) continue;
            std::string list;
            // Joins with commas and a last "and": three entries give "reports, fuel used and
            // signature", two give "reports and fuel used".
            for (size_t i = 0; i < differ.size(); ++i)
                list += (i == 0 ? "" : i + 1 == differ.size() ? " and " : ", ") + differ[i];
            problems.add("on " + challenges[index].name + ", two fresh processes differ in " +
                         list);
        }
        if (compared == 0)
            return {"deterministic", CheckResult::Skip, "no challenge's two calls both returned"};
        return problems.line("deterministic",
                             "two fresh processes agree on every challenge's reports, fuel, "
                             "signature and memory figures");
    }

    // Two accounts are checked: the module's own memory counter and the live bytes seen at the
    // allocation entry points. A module that never touches its counter passes the first, so the
    // second is needed to show what it kept.
    CheckLine memory_released() const {
        Problems problems;
        for_each_full_run([&](const CheckRun &run) {
            const IsolatedOutcome &outcome = run.outcome;
            if (!returned(run) || !outcome.before || !outcome.after) return;
            int64_t began = outcome.before->curr_memory_usage;
            int64_t ended = outcome.after->curr_memory_usage;
            // The text's buffer is the host's allocation, released by the
            // module: a module that counts memory counts its release.
            int64_t text_bytes = run.kind == RunKind::Text
                                     ? static_cast<int64_t>(sizeof kCheckHyperparameters - 1)
                                     : 0;
            // Without a text, text_bytes is 0 and both comparisons are the same. With one, a
            // counter that began at 0 may end at 0, or below it by the text's length.
            if (ended != began && ended != began - text_bytes)
                problems.add(on(run) + ", " + boundary::kCurrMemoryUsage + " ends at " +
                             std::to_string(ended) + " where it began at " + std::to_string(began));
            // The text's buffer would blur this figure; hyperparameter_text() weighs it against a
            // plain call instead.
            if (run.kind == RunKind::Text || !outcome.residue) return;
            int64_t held = outcome.residue->live_bytes_after - outcome.residue->live_bytes_before;
            if (held != 0)
                problems.add(on(run) + ", " + std::to_string(held) +
                             " bytes taken through the allocation entry points were not "
                             "released");
        });
        return of_returned("memory released", problems,
                           "every call released what it took through the allocation entry "
                           "points, and " +
                               std::string(boundary::kCurrMemoryUsage) + " ends where it began");
    }

    CheckLine standard_output() const {
        Problems problems;
        for_each_full_run([&](const CheckRun &run) {
            if (!run.outcome.output.empty())
                problems.add(on(run) + ", the module wrote " + quoted(run.outcome.output) +
                             " on standard output");
        });
        return of_returned("standard output", problems,
                           "no call wrote on standard output (only fuel exhaustion may)");
    }

    CheckLine hyperparameter_text() const {
        const char *kName = "hyperparameter text";
        const CheckRun *text = nullptr, *plain = nullptr;
        for (const CheckRun &run : runs)
            if (run.kind == RunKind::Text) text = &run;
        // The comparison needs the plain run on the same challenge, as the bytes held may differ
        // from one challenge to another.
        for (const CheckRun &run : runs)
            if (text != nullptr && run.kind == RunKind::First && run.challenge == text->challenge)
                plain = &run;
        if (text == nullptr || plain == nullptr || !returned(*text) || !returned(*plain) ||
            !text->outcome.residue || !plain->outcome.residue)
            return {kName, CheckResult::Skip,
                    "the calls with and without the text did not both return"};
        // Bytes the call keeps for itself appear in both runs and cancel out: if each keeps 16,
        // extra is 0 and the buffer counts as released; memory_released() is the check that
        // reports the 16.
        auto held = [](const CheckRun &run) {
            return run.outcome.residue->live_bytes_after - run.outcome.residue->live_bytes_before;
        };
        // The constant must be an array for sizeof to give its length; a pointer would give the
        // size of an address.
        int64_t bytes = sizeof kCheckHyperparameters - 1;
        int64_t extra = held(*text) - held(*plain);
        std::string buffer = "the text's buffer of " + std::to_string(bytes) + " bytes";
        if (extra == 0)
            return {kName, CheckResult::Pass,
                    buffer + " was released through the allocation entry points"};
        if (extra == bytes)
            return {kName, CheckResult::Fail,
                    buffer + " was not released through the allocation entry points"};
        // Reached for a partial release, for a negative difference, and for a text that makes the
        // module keep more of its own.
        return {kName, CheckResult::Fail,
                "with " + buffer + ", the call kept " + std::to_string(extra) +
                    " bytes more than without it"};
    }

    CheckLine threads_and_processes() const {
        Problems problems;
        for (const CheckRun &run : runs) {
            const IsolatedOutcome &outcome = run.outcome;
            if (outcome.residue) {
                const CallResidue &residue = *outcome.residue;
                // Only growth counts: 1 thread before and 3 after give "2 threads", while threads
                // already present before the call are not charged to it.
                if (residue.threads_after > residue.threads_before)
                    problems.add(on(run) + ", " +
                                 count_of(residue.threads_after - residue.threads_before, "thread",
                                          "threads") +
                                 " outlived the call");
                // The two process findings are exclusive, so a child both counted and later killed
                // is reported once.
                if (residue.child_processes_after > residue.child_processes_before)
                    problems.add(
                        on(run) + ", " +
                        count_of(residue.child_processes_after - residue.child_processes_before,
                                 "child process", "child processes") +
                        " outlived the call");
                else if (outcome.descendants_killed)
                    problems.add(on(run) +
                                 ", processes the module started outlived the call and were "
                                 "killed");
            } else if (outcome.descendants_killed) {
                problems.add(on(run) +
                             ", processes the module started were left when its process "
                             "ended, and were killed");
            }
        }
        return problems.line("threads and processes",
                             "no thread and no process the module started outlived a call");
    }

    // Whether the module charges fuel at all, told from the calls that
    // returned.
    CheckLine metering(bool &metered) const {
        const char *kName = "metering";
        // Zero charges are set aside because their meaning depends on the other calls: with 0, 500
        // and 800 the first is a problem, with 0 throughout the module is unmetered.
        Problems problems, uncharged;
        uint64_t least = UINT64_MAX, most = 0;
        for_each_full_run([&](const CheckRun &run) {
            if (!returned(run) || !run.outcome.after) return;
            if (run.outcome.after->fuel_remaining < 0) {
                problems.add(on(run) + ", the call returned with " +
                             std::to_string(run.outcome.after->fuel_remaining) +
                             " fuel left: a metered call ends its process once its fuel is "
                             "below zero");
                return;
            }
            std::optional<uint64_t> used = run.outcome.fuel_used();
            if (!used) return;
            if (*used == 0) uncharged.add(on(run) + ", the call charged no fuel");
            least = std::min(least, *used);
            most = std::max(most, *used);
        });
        // Written before any return, so that the caller, which makes exhaustion runs only when it
        // is true, has it even when the line is a skip.
        metered = most > 0;
        if (!any_returned())
            return {kName, CheckResult::Skip,
                    "no call returned, so whether the module charges fuel is unknown; the fuel "
                    "checks are skipped"};
        if (metered)
            for (const std::string &problem : uncharged.all()) problems.add(problem);
        if (!metered && problems.empty())
            return {kName, CheckResult::Skip,
                    "the module charged no fuel on any call: it is unmetered (built UNMETERED, "
                    "or without the metering plugin), so the fuel checks are skipped"};
        return problems.line(kName, "every call charged fuel, from " + std::to_string(least) +
                                        " to " + std::to_string(most));
    }

    CheckLine fuel_exhaustion(bool metered) const {
        const char *kName = "fuel exhaustion";
        if (!metered)
            return {kName, CheckResult::Skip,
                    any_returned() ? "the module is unmetered" : "no call returned"};
        Problems problems;
        size_t count = 0;
        for (const CheckRun &run : runs) {
            if (run.kind != RunKind::Exhaustion) continue;
            ++count;
            const IsolatedOutcome &outcome = run.outcome;
            std::string where = on(run) + ", with the budget " +
                                std::to_string(run.request.fuel.value_or(0)) +
                                " (the fuel it used less one), ";
            // Tells a process that ended in an error without the signature line from other
            // endings, and catches a line printed twice.
            size_t lines = 0;
            for (size_t at = outcome.output.find(boundary::kRuntimeSignatureLine);
                 at != std::string::npos;
                 at = outcome.output.find(boundary::kRuntimeSignatureLine, at + 1))
                ++lines;
            // Anything but exhaustion is a problem, tested from the most telling: a return first,
            // then an error with no signature line, then the general ending.
            if (outcome.status != SolveStatus::FuelExhausted) {
                if (returned(run))
                    problems.add(where + "the call returned");
                else if (outcome.status == SolveStatus::Error && lines == 0)
                    problems.add(where + escaped(outcome.error.value_or("")) +
                                 ", without the signature line");
                else
                    problems.add(where + ending_text(outcome, request));
            } else if (lines != 1 ||
                       outcome.output != boundary::kRuntimeSignatureLine +
                                             std::to_string(*outcome.printed_signature) + "\n") {
                // The whole output must match, so even one extra byte before or after the line
                // fails.
                problems.add(where + "standard output held " + quoted(outcome.output) +
                             ", not the signature line alone");
            }
        }
        if (count == 0) return {kName, CheckResult::Skip, "no challenge's two calls both returned"};
        return problems.line(kName, "with the budget set to the fuel used less one, every one of " +
                                        std::to_string(count) + " processes ended with status " +
                                        std::to_string(boundary::kFuelExhaustedStatus) +
                                        " after exactly one signature line");
    }
};

}  // namespace

// A skipped check does not fail the module, but an interruption does, whatever the lines say.
bool ModuleCheck::passed() const {
    return !interrupted && std::none_of(checks.begin(), checks.end(), [](const CheckLine &line) {
        return line.result == CheckResult::Fail;
    });
}

// Fixed seeds and literals give each check of a module the same challenges: three come from the
// generator, and three are written by hand for edge cases.
std::vector<CheckChallenge> check_challenges() {
    std::vector<CheckChallenge> set;
    struct Generated {
        uint64_t num_variables;
        uint32_t clause_ratio_permille;
        uint64_t seed;
    };
    for (Generated generated : {Generated{20, 3000, 1}, {100, 4000, 2}, {1000, 2000, 3}}) {
        Track track{generated.num_variables, generated.clause_ratio_permille};
        set.push_back(
            {printf_text("generated %llu variables at %u permille, seed %llu",
                         (unsigned long long)generated.num_variables,
                         generated.clause_ratio_permille, (unsigned long long)generated.seed),
             generate_challenge(seed_for_number(generated.seed, {}), track)});
    }
    // These values bypass the generator, so whoever adds a case must keep its literals within
    // num_variables by hand.
    auto edge_case = [&set](const char *name, uint64_t num_variables, ClauseList clauses,
                            uint64_t seed) {
        ChallengeValue challenge;
        challenge.seed = seed_for_number(seed, {});
        challenge.num_variables = num_variables;
        challenge.clauses = std::move(clauses);
        set.push_back({name, std::move(challenge)});
    };
    // Unsatisfiable: variable 1 would have to be both true and false.
    edge_case("a clause and its negation", 1, ClauseList{{1}, {-1}}, 4);
    edge_case("3 variables and no clause", 3, ClauseList{}, 5);
    // The first clause holds 1 twice, the second is true whatever variable 2 is, and the third
    // forces variable 4 false; true, true, true, false satisfies all three.
    edge_case("repeated literals and a tautology", 4,
              ClauseList{{1, 1, -2}, {2, -2, 3}, {-4, -4, -4}}, 6);
    return set;
}

// The order matters: the first call decides whether the others are made, metering decides whether
// exhaustion runs are, and the lines on the calls are appended only when every run is over.
ModuleCheck check_module(const ModuleCheckRequest &request, const InterruptGuard *interrupts) {
    ModuleCheck check;
    check.module_path = request.module_path;
    // With a module copy the symbols are read at its load path, the same copy the solves are
    // given.
    check.checks.push_back(exports_check(request.module_copy ? request.module_copy->load_path()
                                                             : request.module_path));
    check.checks.push_back(help_check(request));

    std::vector<CheckChallenge> challenges = check_challenges();
    // Two plain runs and one possible exhaustion run per challenge, and one text run: six
    // challenges need 3 * 6 + 1 = 19 places. More runs per challenge call for a larger reserve, as
    // growth would move elements others still refer to.
    std::vector<CheckRun> runs;
    // Every run is made before any starts: the pool holds their addresses.
    runs.reserve(challenges.size() * 3 + 1);
    auto add_run = [&](size_t challenge, RunKind kind, int64_t fuel) {
        CheckRun run;
        run.challenge = challenge;
        run.kind = kind;
        // Points into the set, which must not grow or go away while runs are in use.
        run.request.challenge = &challenges[challenge].challenge;
        run.request.module_path = request.module_path;
        run.request.module_copy = request.module_copy;
        run.request.fuel = fuel;
        run.request.timeout_seconds = request.timeout_seconds;
        run.request.memory_limit = request.memory_limit;
        if (kind == RunKind::Text) run.request.hyperparameters = kCheckHyperparameters;
        runs.push_back(std::move(run));
    };
    for (size_t index = 0; index < challenges.size(); ++index) {
        add_run(index, RunKind::First, kLargestFuelBudget);
        add_run(index, RunKind::Second, kLargestFuelBudget);
    }
    // Only the first challenge gets a text, and hyperparameter_text() compares it with that
    // challenge's First run.
    add_run(0, RunKind::Text, kLargestFuelBudget);
    // One call first: a module whose first call does not return (a crash,
    // a hang) costs one call's bound, not one per challenge.
    run_all(runs, 0, 1, request, interrupts, check.interrupted);
    // An interrupted call may not have returned either, but that says nothing about the module, so
    // it is kept apart.
    bool first_call_failed = !check.interrupted && !returned(runs[0]);
    // Dropping the runs never made keeps the checks from reporting them as calls that did not
    // return.
    if (first_call_failed)
        runs.resize(1);
    else
        run_all(runs, 1, runs.size(), request, interrupts, check.interrupted);
    if (check.interrupted) return check;

    Evaluation evaluation{request, challenges, runs, first_call_failed};
    // Evaluated ahead of its place in the list, because the exhaustion runs depend on
    // check.metered.
    CheckLine metering = evaluation.metering(check.metered);
    if (check.metered) {
        // Fixes where the earlier runs end, as add_run() lengthens the list during the loop; the
        // reserved room keeps the reference to the current run valid.
        size_t first_exhaustion = runs.size();
        for (size_t index = 0; index < first_exhaustion; ++index) {
            const CheckRun &run = runs[index];
            std::optional<uint64_t> used = run.outcome.fuel_used();
            // A first call that used 1000 gets the budget 999, and one that used 1 gets 0. The
            // lower bound keeps the subtraction from wrapping around, the upper one keeps the
            // budget within the signed range.
            if (run.kind == RunKind::First && returned(run) && used && *used >= 1 &&
                *used <= static_cast<uint64_t>(kLargestFuelBudget))
                add_run(run.challenge, RunKind::Exhaustion, static_cast<int64_t>(*used - 1));
        }
        run_all(runs, first_exhaustion, runs.size(), request, interrupts, check.interrupted);
        if (check.interrupted) return check;
    }

    check.checks.push_back(evaluation.calls_return());
    check.checks.push_back(evaluation.error_objects());
    check.checks.push_back(evaluation.reports());
    check.checks.push_back(evaluation.deterministic());
    check.checks.push_back(evaluation.memory_released());
    check.checks.push_back(evaluation.standard_output());
    check.checks.push_back(evaluation.hyperparameter_text());
    check.checks.push_back(evaluation.threads_and_processes());
    check.checks.push_back(metering);
    check.checks.push_back(evaluation.fuel_exhaustion(check.metered));
    return check;
}

namespace {

const char *result_word(CheckResult result) {
    switch (result) {
        case CheckResult::Pass:
            return "pass";
        case CheckResult::Fail:
            return "fail";
        case CheckResult::Skip:
            return "skip";
    }
    // For a value outside the three, so that it never reads as a pass.
    return "fail";
}

}  // namespace

std::string module_check_text(const ModuleCheck &check) {
    std::string out;
    // Indexed by the value of CheckResult, so its order must stay Pass, Fail, Skip to agree with
    // the summary line below.
    size_t counts[3] = {0, 0, 0};
    for (const CheckLine &line : check.checks) {
        // The column is one wider than "threads and processes", the longest name; a name longer
        // than the column would push its reason out of line.
        out += printf_text("%s  %-22s %s\n", result_word(line.result), line.name.c_str(),
                           line.why.c_str());
        ++counts[static_cast<int>(line.result)];
    }
    out += printf_text("%s: %zu passed, %zu failed, %zu skipped\n",
                       escaped(check.module_path).c_str(), counts[0], counts[1], counts[2]);
    return out;
}

nlohmann::ordered_json module_check_json(const ModuleCheck &check) {
    nlohmann::ordered_json out;
    // JSON text must be UTF-8 and a path may hold other bytes, on which the library's serializer
    // throws by default.
    out["module"] = valid_utf8(check.module_path);
    out["metered"] = check.metered;
    out["passed"] = check.passed();
    out["checks"] = nlohmann::ordered_json::array();
    for (const CheckLine &line : check.checks)
        out["checks"].push_back(
            {{"check", line.name}, {"result", result_word(line.result)}, {"why", line.why}});
    return out;
}

}  // namespace velk::host
