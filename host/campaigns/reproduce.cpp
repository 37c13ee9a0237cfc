/*
 * Solves recorded module lines again and tells whether they give the same figures. Reproduction
 * reads the lines of all files and picks a sample; the pool then asks start_next for work, which
 * turns a line into a plan or a refusal and starts a try of it. When a solve ends, end_try either
 * queues the line's next try or compares the new result line with the recorded one. Verdicts
 * finish in any order, but settle hands them out in line order. Nothing here takes a lock, so the
 * pool's calls must not overlap.
 */
#include "host/campaigns/reproduce.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <random>
#include <utility>
#include <variant>

#include "host/campaigns/batch.h"
#include "host/campaigns/instance_set.h"
#include "host/campaigns/result_file.h"
#include "host/campaigns/result_line.h"
#include "host/formats/content_hash.h"
#include "host/formats/escaped_text.h"
#include "host/formats/input_error.h"
#include "host/formats/seed_text.h"
#include "host/formats/track_text.h"
#include "host/run/isolated_solve.h"
#include "host/run/memory_limit.h"
#include "host/run/module.h"
#include "host/run/module_copy.h"
#include "host/supervise/solve_pool.h"

namespace velk::host {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// The figures a re-run gives again, compared in this order: all that a
// module's solve makes of its inputs. Times and the kernel's figures
// (wall, CPU, resident memory) are the machine's; flips come from a
// second solve of a counting build, which a re-run does not make.
constexpr const char *kComparedFigures[] = {"status",
                                            "tries",
                                            "fuel_used",
                                            "runtime_signature",
                                            "signature",
                                            "total_memory_usage",
                                            "curr_memory_usage",
                                            "max_memory_usage",
                                            "num_reports",
                                            "reports_sha256",
                                            "error",
                                            "signal"};

// A field as JSON text, absent and null alike.
template <class Object>
std::string field_text(const Object &line, const char *name) {
    auto field = line.find(name);
    return field == line.end() || field->is_null() ? "null" : field->dump();
}

std::optional<std::string> text_field(const json &line, const char *name) {
    auto field = line.find(name);
    if (field == line.end() || !field->is_string()) return std::nullopt;
    return field->get<std::string>();
}

// None for a field that is absent, null or no number. The conversion checks no range: 2^63 read as
// int64_t would not keep its value, which is why plan looks at fuel_budget once more.
template <class Number>
std::optional<Number> number_field(const json &line, const char *name) {
    auto field = line.find(name);
    if (field == line.end() || !field->is_number()) return std::nullopt;
    return field->get<Number>();
}

// Adds `b` to `a` as 256-bit little-endian numbers (wrapping).
Seed seed_sum(const Seed &a, const Seed &b) {
    // Byte 0 is the lowest. 255 + 1 there gives a total of 256: the byte becomes 0 and 1 is
    // carried into byte 1. The carry out of the last byte is dropped.
    Seed sum{};
    unsigned carry = 0;
    for (size_t i = 0; i < sum.size(); ++i) {
        unsigned total = unsigned(a[i]) + b[i] + carry;
        sum[i] = uint8_t(total);
        carry = total >> 8;
    }
    return sum;
}

// `a` - `b` as 256-bit little-endian numbers (wrapping).
Seed seed_difference(const Seed &a, const Seed &b) {
    Seed difference{};
    int borrow = 0;
    for (size_t i = 0; i < difference.size(); ++i) {
        // The total lies between -256 and 255, so one borrowed 256 brings it back into a byte: 0 -
        // 1 gives -1, stored as 255 with a borrow from the next byte.
        int total = int(a[i]) - b[i] - borrow;
        borrow = total < 0 ? 1 : 0;
        difference[i] = uint8_t(total + 256 * borrow);
    }
    return difference;
}

// `seed` × `factor`, wrapping.
Seed seed_times(const Seed &seed, uint64_t factor) {
    Seed product{};
    unsigned __int128 carry = 0;
    for (size_t i = 0; i < seed.size(); ++i) {
        // A byte times a 64-bit factor needs up to 72 bits, so the sum is taken in 128. For byte
        // 255 and factor 2 it is 510: 254 is stored and 1 carried.
        unsigned __int128 total = (unsigned __int128)seed[i] * factor + carry;
        product[i] = uint8_t(total);
        carry = total >> 8;
    }
    return product;
}

// `seed` / `divisor`; none when it does not divide evenly.
std::optional<Seed> seed_quotient(const Seed &seed, uint64_t divisor) {
    Seed quotient{};
    unsigned __int128 remainder = 0;
    // Long division from the highest byte down. The remainder stays below the divisor, so each
    // step's quotient fits in a byte: for 512 / 2, byte 1 holds 2 and gives 1, byte 0 gives 0,
    // which together is 256. The divisor must not be 0; try_seed passes tries - 1 with tries above
    // 1.
    for (size_t i = seed.size(); i-- > 0;) {
        unsigned __int128 value = (remainder << 8) | seed[i];
        quotient[i] = uint8_t(value / divisor);
        remainder = value % divisor;
    }
    if (remainder != 0) return std::nullopt;
    return quotient;
}

// A line that is solved again: what its solve is handed, and what its
// result line is made of.
struct RerunPlan {
    size_t slot = 0;
    json recorded;
    CampaignInstance instance;
    ChallengeValue challenge;
    // The settings all tries share; start_try copies them and fills in the challenge and the time
    // that is left.
    SolveRequest solve;
    CampaignIdentity identity;
    // Its instance pointer leads to the instance member above, so the plan must stay where it is
    // once plan() has filled it; that is why it is passed on by pointer.
    CampaignPair pair;
    uint64_t tries = 1;
    Seed first_seed{}, last_seed{};
    // Said beside any difference: the module replaced.
    std::string difference_reason;
    // Where the pair is now.
    uint64_t try_number = 1;
    // Summed over the tries that ended without an answer, to be taken off the line's time limit.
    double earlier_wall_seconds = 0;
};

struct Refusal {
    Verdict verdict;
    std::string reason;
};

// Where the lines' modules are: each file looked at read once, into the
// copy its solves load (module_copy.h).
class ModuleFinder {
public:
    // The copy of a file of the build `sha256`: the recorded path, else a
    // file of that name among velk's own modules; a refusal when neither
    // is that build.
    std::variant<std::shared_ptr<const ModuleCopy>, Refusal> find(const std::string &recorded_path,
                                                                  const std::string &sha256) {
        std::vector<std::string> candidates{recorded_path};
        size_t slash = recorded_path.rfind('/');
        std::string name =
            slash == std::string::npos ? recorded_path : recorded_path.substr(slash + 1);
        std::string own = default_module_folder() + name;
        if (!name.empty() && own != recorded_path) candidates.push_back(own);
        std::string other;
        for (const std::string &path : candidates) {
            const std::shared_ptr<const ModuleCopy> &found = copy_of(path);
            if (found && found->sha256() == sha256) return found;
            // Remembers the first file that loads but is another build, for the message. The
            // search goes on, as the second place may hold the right one.
            if (found && other.empty()) other = path;
        }
        if (other.empty())
            return Refusal{
                Verdict::NotHere,
                "its module is not here: no file " + escaped(recorded_path) +
                    (candidates.size() > 1 ? " nor " + escaped(candidates[1]) : std::string()) +
                    " (--module FILE names one)"};
        return Refusal{Verdict::NotHere,
                       "its module's build is not here: " + escaped(other) + " has SHA-256 " +
                           copy_of(other)->sha256() + ", the line records " + sha256 +
                           " (--module " + escaped(other) +
                           " solves it with that build, and what differs is the finding)"};
    }

private:
    // A file that cannot be loaded is remembered as null, so it is tried once however many lines
    // name it. References into a std::map stay valid as entries are added, so the caller can hold
    // on to the one returned.
    const std::shared_ptr<const ModuleCopy> &copy_of(const std::string &path) {
        auto known = copies_.find(path);
        if (known != copies_.end()) return known->second;
        std::shared_ptr<const ModuleCopy> copy;
        try {
            copy = std::make_shared<const ModuleCopy>(path);
        } catch (const ModuleError &) {
            // No file there: the next place is looked at.
        }
        return copies_.emplace(path, std::move(copy)).first->second;
    }

    std::map<std::string, std::shared_ptr<const ModuleCopy>> copies_;
};

// The instance files' challenges, the last one read kept for the lines
// that follow it: a campaign's lines come instance by instance.
class InstanceReader {
public:
    explicit InstanceReader(uint64_t input_limit) : input_limit_(input_limit) {}

    // The instance's challenge for `seed`, or why there is none.
    std::variant<LoadedInstance, std::string> load(const CampaignInstance &instance,
                                                   const Seed &seed) {
        // A track's text is generated from the seed, so nothing is kept between seeds. A file's
        // text does not depend on it: the file is loaded once with a blank seed, and each line
        // gets a copy with its own.
        if (instance.track) return attempt(instance, seed);
        if (name_ != instance.name) {
            // Set before the attempt, so that a failure is kept too and further lines of the same
            // unreadable file do not read it again.
            name_ = instance.name;
            last_ = attempt(instance, Seed{});
        }
        if (auto *loaded = std::get_if<LoadedInstance>(&last_)) {
            LoadedInstance copy = *loaded;
            copy.challenge.seed = seed;
            return copy;
        }
        return last_;
    }

private:
    std::variant<LoadedInstance, std::string> attempt(const CampaignInstance &instance,
                                                      const Seed &seed) const {
        try {
            return load_campaign_instance(instance, seed, input_limit_);
        } catch (const std::invalid_argument &error) {
            return std::string(error.what());
        } catch (const MemoryLimitError &error) {
            return std::string(error.what());
        }
    }

    uint64_t input_limit_;
    std::string name_;
    std::variant<LoadedInstance, std::string> last_ = std::string();
};

// Why a line that ended so cannot be confirmed; none when it can be.
std::optional<std::string> unrepeatable_ending(const json &line) {
    // Running out of fuel is not among these endings: it follows from the budget, so such a line
    // is solved again and compared. A timeout that records no limit_met is described as the wall
    // limit.
    std::string status = text_field(line, "status").value_or("");
    std::optional<std::string> limit = text_field(line, "limit_met");
    if (status == "timeout")
        return std::string("it ended on its ") + (limit == "cpu" ? "CPU" : "wall") +
               " time limit, where a machine's speed ends it, not the module";
    if (status == "interrupted") return std::string("it was interrupted, and its figures with it");
    if (status == "memory_limit")
        return std::string(
            "it ended at its memory limit, which counts memory this machine maps around the "
            "module's own requests");
    return std::nullopt;
}

class Reproduction {
public:
    Reproduction(const ReproduceRequest &request,
                 const std::function<void(const LineVerdict &)> &on_verdict)
        : request_(request), on_verdict_(on_verdict), instances_(request.input_limit) {}

    ReproduceRun run(const InterruptGuard *interrupts) {
        read_lines();
        if (request_.module) check_module_header(request_.module->path);
        std::vector<uint64_t> picked = sample_positions(
            lines_.size(), request_.sample.value_or(lines_.size()), request_.sample_seed);
        // These point into lines_, which must not grow from here on.
        for (uint64_t position : picked) selected_.push_back(&lines_[position]);
        run_.verdicts.resize(selected_.size());
        known_.assign(selected_.size(), false);

        PoolJobs jobs;
        jobs.start_next = [this]() -> std::optional<PoolJob> { return start_next(); };
        PoolSettings settings;
        settings.jobs = std::max(request_.jobs, 1u);
        settings.interrupts = interrupts;
        PoolRun pool = run_pool(settings, jobs);
        run_.interrupted = pool.interrupted;
        // Lines never reached (an interrupt) have no verdict.
        run_.verdicts.resize(next_to_hand_);
        // A verdict known beyond the first unsettled line is dropped as well: with slots 0, 1 and
        // 3 settled, next_to_hand_ is 2 and two verdicts remain, the same ones that were handed
        // out. Moving run_ away leaves this object good for one run.
        return std::move(run_);
    }

private:
    struct Line {
        std::string file;
        ResultLine line;
    };

    // Lines are gathered over all files in the order given, and sample_positions draws from their
    // positions in that list. A file without a result line stops the run; a last line cut short is
    // only noted.
    void read_lines() {
        for (const std::string &path : request_.files) {
            ResultLines read = read_result_file(path, request_.input_limit);
            if (read.last_line_cut)
                run_.notes.push_back("the last line of " + input_name(path) +
                                     " was cut short; left out.");
            if (read.lines.empty()) throw InputError(input_name(path) + " holds no result line.");
            for (ResultLine &line : read.lines) lines_.push_back({path, std::move(line)});
        }
        run_.lines_read = lines_.size();
    }

    // Slot 1 settled before slot 0 is stored and waits; settling slot 0 then hands out both.
    // Settle a slot once, since next_to_hand_ never goes back to a verdict already handed out.
    void settle(size_t slot, LineVerdict verdict) {
        run_.verdicts[slot] = std::move(verdict);
        known_[slot] = true;
        while (next_to_hand_ < known_.size() && known_[next_to_hand_]) {
            if (on_verdict_) on_verdict_(run_.verdicts[next_to_hand_]);
            ++next_to_hand_;
        }
    }

    // Fills in which line it is and leaves the verdict at its default. start_next sets it for a
    // refusal and end_try for a difference, so a re-run without differences reports the default.
    LineVerdict verdict_of(const Line &line) const {
        LineVerdict verdict;
        verdict.file = input_name(line.file);
        verdict.line = line.line.number;
        verdict.instance = result_instance_name(line.line.value, line.line.where);
        auto number = line.line.value.find("seed_number");
        verdict.seed = number != line.line.value.end() && number->is_number_unsigned()
                           ? number->dump()
                           : text_field(line.line.value, "seed").value_or("");
        return verdict;
    }

    // The plan of the line's re-run, or why there is none.
    std::variant<std::unique_ptr<RerunPlan>, Refusal> plan(const Line &line) {
        // The checks that need only the line come first; the module and the instance, which mean
        // reading files, come last.
        const json &recorded = line.line.value;
        auto command = recorded.find("solver_command");
        if (command != recorded.end() && !command->is_null())
            return Refusal{
                Verdict::Unrepeatable,
                "an external solver's line ('" +
                    escaped(command->is_string() ? command->get<std::string>() : command->dump()) +
                    "'): velk solves again a module's lines only"};
        if (std::optional<std::string> why = unrepeatable_ending(recorded))
            return Refusal{Verdict::Unrepeatable, *why};
        std::optional<std::string> module = text_field(recorded, "module");
        std::optional<std::string> module_sha256 = text_field(recorded, "module_sha256");
        std::optional<int64_t> fuel = number_field<int64_t>(recorded, "fuel_budget");
        std::optional<std::string> instance_sha256 = text_field(recorded, "instance_sha256");
        for (auto [name, present] : {std::pair{"module", module.has_value()},
                                     std::pair{"module_sha256", module_sha256.has_value()},
                                     std::pair{"fuel_budget", fuel.has_value()},
                                     std::pair{"instance_sha256", instance_sha256.has_value()}})
            if (!present)
                return Refusal{Verdict::NotHere, std::string("the line records no ") + name +
                                                     ", which a re-run needs"};
        // A budget is stored as a signed 64-bit number.
        if (auto budget = recorded.find("fuel_budget");
            budget->is_number_unsigned() && budget->get<uint64_t>() > uint64_t(INT64_MAX))
            return Refusal{Verdict::NotHere, "its fuel_budget " + budget->dump() +
                                                 " is beyond any budget a module stores"};
        auto plan = std::make_unique<RerunPlan>();
        plan->recorded = recorded;
        // A line without hyperparameters_sha256 passes, as the computed hash is then compared with
        // itself; where one is recorded, text that does not match it is refused rather than
        // solved.
        std::optional<std::string> hyperparameters = text_field(recorded, "hyperparameters");
        if (hyperparameters &&
            text_field(recorded, "hyperparameters_sha256").value_or(sha256_hex(*hyperparameters)) !=
                sha256_hex(*hyperparameters))
            return Refusal{Verdict::NotHere,
                           "its hyperparameters_sha256 is not the SHA-256 of its hyperparameter "
                           "text"};
        plan->first_seed = parse_seed_hex(*text_field(recorded, "seed"));
        std::optional<uint64_t> max_tries = number_field<uint64_t>(recorded, "max_tries");
        plan->tries = number_field<uint64_t>(recorded, "tries").value_or(1);
        plan->last_seed = plan->first_seed;
        if (std::optional<std::string> last = text_field(recorded, "last_seed"))
            plan->last_seed = parse_seed_hex(*last);
        // After this check try_seed gives a seed for every try, which start_try relies on. With
        // first seed 10, 3 tries and last seed 14 the step is 2 and the line passes; last seed 13
        // leaves 3 / 2 uneven and is refused.
        if (plan->tries == 0 || (plan->tries == 1 && plan->last_seed != plan->first_seed) ||
            (plan->tries > 1 && !try_seed(plan->first_seed, plan->last_seed, plan->tries, 1)))
            return Refusal{Verdict::NotHere, "its last_seed is no try's seed after " +
                                                 std::to_string(plan->tries) +
                                                 " tries from its seed"};

        // A module named in the request solves every line that gets this far, whatever build the
        // line records. The reason is set only when the builds differ, so that a replacement of
        // the same build is not named as the cause.
        if (const std::optional<ModuleIdentity> &replacement = request_.module) {
            plan->solve.module_path = replacement->path;
            plan->solve.module_copy = replacement->copy;
            plan->identity.module_sha256 = replacement->sha256;
            if (replacement->sha256 != *module_sha256)
                plan->difference_reason =
                    "solved with " + escaped(replacement->path) + " in place of its recorded build";
        } else {
            auto found = modules_.find(*module, *module_sha256);
            if (auto *refusal = std::get_if<Refusal>(&found)) return std::move(*refusal);
            plan->solve.module_copy = std::get<std::shared_ptr<const ModuleCopy>>(found);
            plan->solve.module_path = plan->solve.module_copy->path();
            plan->identity.module_sha256 = *module_sha256;
        }

        std::optional<std::string> file = text_field(recorded, "instance");
        plan->instance.name = file ? *file : *text_field(recorded, "track");
        plan->instance.set = text_field(recorded, "set").value_or("");
        if (!file) {
            try {
                plan->instance.track = parse_track(plan->instance.name);
            } catch (const std::invalid_argument &error) {
                return Refusal{Verdict::NotHere, error.what()};
            }
        }
        auto loaded = instances_.load(plan->instance, plan->first_seed);
        if (auto *problem = std::get_if<std::string>(&loaded))
            return Refusal{Verdict::NotHere, "its instance cannot be read: " + *problem};
        LoadedInstance &instance = std::get<LoadedInstance>(loaded);
        // Without this the re-run would compare figures made from another text. For a track it
        // also catches a generator that now makes different text from the same seed.
        if (instance.sha256 != *instance_sha256)
            return Refusal{
                Verdict::NotHere,
                std::string(plan->instance.track ? "its track generates" : "its instance holds") +
                    " text of SHA-256 " + instance.sha256 + " now, the line records " +
                    *instance_sha256};
        plan->challenge = std::move(instance.challenge);

        plan->solve.fuel = fuel;
        plan->solve.hyperparameters = hyperparameters;
        plan->solve.memory_limit = number_field<uint64_t>(recorded, "memory_limit");
        // The request's limit goes before the recorded one: with 120 s asked for and 60 s
        // recorded, the re-run has 120 s. The CPU limit stays the recorded one.
        plan->solve.timeout_seconds = request_.timeout_seconds
                                          ? request_.timeout_seconds
                                          : number_field<double>(recorded, "timeout");
        plan->solve.cpu_limit_seconds = number_field<double>(recorded, "cpu_limit");

        plan->identity.module_path = plan->solve.module_path;
        plan->identity.fuel = fuel;
        plan->identity.memory_limit = plan->solve.memory_limit;
        plan->identity.timeout_seconds = plan->solve.timeout_seconds;
        plan->identity.cpu_limit_seconds = plan->solve.cpu_limit_seconds;
        plan->identity.hyperparameters = hyperparameters;
        plan->identity.max_tries = max_tries;
        plan->pair.instance = &plan->instance;
        plan->pair.seed = plan->first_seed;
        plan->pair.instance_sha256 = *instance_sha256;
        return plan;
    }

    std::optional<PoolJob> start_next() {
        // Lines already under way come first. The try leaves the queue only after start_try has
        // returned, so when starting throws it is still at the front.
        if (!retries_.empty()) {
            PoolJob started = start_try(retries_.front());
            retries_.pop_front();
            return started;
        }
        // Refusals are settled on the spot and cost no job, and the loop runs on until a line can
        // be solved. A plan still pending from a failed start is used before another is made.
        while (!pending_ && next_to_plan_ < selected_.size()) {
            size_t slot = next_to_plan_++;
            auto planned = plan(*selected_[slot]);
            if (auto *refusal = std::get_if<Refusal>(&planned)) {
                LineVerdict verdict = verdict_of(*selected_[slot]);
                verdict.verdict = refusal->verdict;
                verdict.reason = std::move(refusal->reason);
                settle(slot, std::move(verdict));
                continue;
            }
            pending_ = std::move(std::get<std::unique_ptr<RerunPlan>>(planned));
            pending_->slot = slot;
        }
        // Having nothing to start now need not be the end: a solve still running may put a further
        // try into retries_, so the pool has to ask again after a job ends.
        if (!pending_) return std::nullopt;
        // Refused by the system, the same line is started again later.
        PoolJob started = start_try(pending_);
        pending_.reset();
        return started;
    }

    // A plan has one try running at a time, since the next is queued only when the last has ended;
    // its challenge can therefore be changed in place.
    PoolJob start_try(const std::shared_ptr<RerunPlan> &plan) {
        plan->challenge.seed =
            *try_seed(plan->first_seed, plan->last_seed, plan->tries, plan->try_number);
        // A copy, so that the full limit stays in the plan. With a limit of 60 s and 45.5 s used,
        // this try gets 14.5 s; with nothing left it gets 0.001 s rather than 0 or less.
        SolveRequest solve = plan->solve;
        solve.challenge = &plan->challenge;
        // The tries share the line's time limit.
        if (solve.timeout_seconds)
            *solve.timeout_seconds =
                std::max(*solve.timeout_seconds - plan->earlier_wall_seconds, 0.001);
        auto child = std::make_unique<IsolatedSolve>(solve);
        // Moving the unique_ptr into the job leaves the object where it is, so this pointer holds
        // for as long as the job keeps its child. The captured plan keeps alive the challenge that
        // the solve points to.
        IsolatedSolve *running = child.get();
        return PoolJob{std::move(child),
                       [this, plan, running] { end_try(plan, running->outcome()); }};
    }

    void end_try(const std::shared_ptr<RerunPlan> &plan, IsolatedOutcome outcome) {
        // Only an ending without an answer leads to another try, and only up to the number of
        // tries the line records. A re-run that is answered sooner stops there: a line of 5 tries
        // answered at the third now reports 3, which shows as a difference if tries are compared.
        bool again =
            outcome.status == SolveStatus::Unknown || outcome.status == SolveStatus::FuelExhausted;
        if (again && plan->try_number < plan->tries) {
            plan->pair.earlier_fuel += outcome.fuel_used().value_or(0);
            plan->earlier_wall_seconds += outcome.wall_seconds;
            ++plan->try_number;
            retries_.push_back(plan);
            return;
        }
        plan->pair.tries = plan->try_number;
        plan->pair.last_seed = plan->challenge.seed;
        ordered_json now = result_line_json(plan->pair, outcome, plan->identity);
        LineVerdict verdict = verdict_of(*selected_[plan->slot]);
        for (const char *figure : kComparedFigures) {
            // A line that records no max_tries is not held to its number of tries. The string_view
            // makes == compare characters, where two char pointers would compare addresses.
            if (std::string_view(figure) == "tries" && !plan->identity.max_tries) continue;
            std::string recorded = field_text(plan->recorded, figure),
                        again_now = field_text(now, figure);
            if (recorded != again_now) verdict.differences.push_back({figure, recorded, again_now});
        }
        if (!verdict.differences.empty()) {
            verdict.verdict = Verdict::Differs;
            verdict.reason = plan->difference_reason;
            // A met time limit replaces the note about another build.
            if (outcome.status == SolveStatus::Timeout)
                verdict.reason = "the re-run met its " +
                                 std::string(outcome.limit_met == "cpu" ? "CPU" : "wall") +
                                 " time limit (--timeout gives it more)";
        }
        settle(plan->slot, std::move(verdict));
    }

    const ReproduceRequest &request_;
    const std::function<void(const LineVerdict &)> &on_verdict_;
    ReproduceRun run_;
    std::vector<Line> lines_;
    std::vector<const Line *> selected_;
    std::vector<bool> known_;
    // The next line to plan and the next verdict to hand out. The second never passes the first,
    // as a slot is settled only after its line was planned.
    size_t next_to_plan_ = 0, next_to_hand_ = 0;
    std::shared_ptr<RerunPlan> pending_;
    std::deque<std::shared_ptr<RerunPlan>> retries_;
    ModuleFinder modules_;
    InstanceReader instances_;
};

// Both kinds of refusal read the same here; the reason, the summary and the JSON tell them apart.
const char *verdict_word(Verdict verdict) {
    switch (verdict) {
        case Verdict::Confirmed:
            return "confirmed";
        case Verdict::Differs:
            return "differs";
        case Verdict::Unrepeatable:
        case Verdict::NotHere:
            return "refused";
    }
    return "";
}

}  // namespace

uint64_t ReproduceRun::count(Verdict verdict) const {
    return std::count_if(verdicts.begin(), verdicts.end(),
                         [verdict](const LineVerdict &line) { return line.verdict == verdict; });
}

// Gives distinct positions in ascending order, the same for the same count, sample and seed. That
// order keeps neighbouring lines together, from which the single instance kept by InstanceReader
// gains.
std::vector<uint64_t> sample_positions(uint64_t count, uint64_t sample, uint64_t seed) {
    std::vector<uint64_t> positions(count);
    for (uint64_t i = 0; i < count; ++i) positions[i] = i;
    if (sample >= count) return positions;
    // The engine's output is fixed by the C++ standard; the draw below is
    // this file's, as the standard's distributions are not.
    std::mt19937_64 engine(seed);
    // With bound 10, UINT64_MAX leaves remainder 5, so limit is UINT64_MAX - 5 and a draw from
    // there up is drawn again; otherwise the lowest remainders would come up slightly more often.
    // The bound must not be 0.
    auto below = [&engine](uint64_t bound) {
        // The largest multiple of `bound` that fits, so that every value is
        // as likely.
        uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
        for (;;)
            if (uint64_t draw = engine(); draw < limit) return draw % bound;
    };
    // Swaps a random remaining position into each of the first places. For 2 of 5, place 0 takes
    // from places 0 to 4 and place 1 from places 1 to 4. As i stays below count, the bound is at
    // least 1.
    for (uint64_t i = 0; i < sample; ++i) std::swap(positions[i], positions[i + below(count - i)]);
    positions.resize(sample);
    std::sort(positions.begin(), positions.end());
    return positions;
}

// Try 1 has the first seed and the last try the last seed, with even steps between: first 10, last
// 16 and 4 tries give step 2, so try 3 has 14. The subtraction wraps, so a range that runs past
// the highest seed still gives its step.
std::optional<Seed> try_seed(const Seed &first, const Seed &last, uint64_t tries, uint64_t number) {
    if (tries <= 1) return first;
    std::optional<Seed> step = seed_quotient(seed_difference(last, first), tries - 1);
    // A campaign's range holds a seed at least, so each try steps on.
    if (!step || *step == Seed{}) return std::nullopt;
    return seed_sum(first, seed_times(*step, number - 1));
}

ReproduceRun reproduce(const ReproduceRequest &request,
                       const std::function<void(const LineVerdict &)> &on_verdict,
                       const InterruptGuard *interrupts) {
    return Reproduction(request, on_verdict).run(interrupts);
}

std::string verdict_text(const LineVerdict &verdict) {
    std::string word = verdict_word(verdict.verdict);
    // Pads the verdict to 11 columns: "differs" gets four spaces and "confirmed" two. A word
    // longer than 11 letters would make the unsigned count wrap around.
    std::string text = word + std::string(11 - word.size(), ' ') + escaped(verdict.file) + ":" +
                       std::to_string(verdict.line) + "  " + escaped(verdict.instance) + " seed " +
                       escaped(verdict.seed);
    std::string details;
    for (const FigureDifference &difference : verdict.differences)
        details += (details.empty() ? "" : "; ") + difference.figure + " recorded " +
                   escaped(difference.recorded) + ", now " + escaped(difference.now);
    // A reason stands alone when there are no differences and follows them in brackets otherwise,
    // as in "fuel_used recorded 100, now 120 (reason)".
    if (!verdict.reason.empty())
        details += (details.empty() ? "" : " (") + verdict.reason + (details.empty() ? "" : ")");
    return details.empty() ? text : text + ": " + details;
}

std::string reproduce_summary(const ReproduceRun &run, const ReproduceRequest &request) {
    uint64_t refused = run.count(Verdict::Unrepeatable) + run.count(Verdict::NotHere);
    size_t files = request.files.size();
    std::string text = "velk reproduce: " + std::to_string(run.verdicts.size());
    if (request.sample && *request.sample < run.lines_read)
        text += " lines sampled (--sample-seed " + std::to_string(request.sample_seed) + ") of " +
                std::to_string(run.lines_read);
    else
        text += run.verdicts.size() == 1 ? " line" : " lines";
    text += " in " + std::to_string(files) + (files == 1 ? " file" : " files");
    if (run.interrupted) text += " before the interrupt";
    uint64_t differ = run.count(Verdict::Differs);
    text += ": " + std::to_string(run.count(Verdict::Confirmed)) + " confirmed, " +
            std::to_string(differ) + (differ == 1 ? " differs, " : " differ, ") +
            std::to_string(refused) + " refused";
    std::string kinds;
    // The kinds get numbers only when both occur: 1 and 2 of them give "3 refused (1 not
    // reproducible, 2 lacking what they need here)". When one kind makes up all refusals, its
    // words follow after a comma without a number.
    for (auto [verdict, what] : {std::pair{Verdict::Unrepeatable, " not reproducible"},
                                 std::pair{Verdict::NotHere, " lacking what they need here"}})
        if (uint64_t count = run.count(verdict); count != 0 && count != refused)
            kinds += (kinds.empty() ? " (" : ", ") + std::to_string(count) + what;
    if (!kinds.empty())
        kinds += ")";
    else if (refused != 0)
        kinds = run.count(Verdict::NotHere) != 0 ? ", lacking what they need here"
                                                 : ", not reproducible";
    return text + kinds + ".\n";
}

ordered_json reproduce_json(const ReproduceRun &run, const ReproduceRequest &request) {
    ordered_json out;
    out["files"] = request.files;
    out["lines_read"] = run.lines_read;
    out["sample"] = request.sample && *request.sample < run.lines_read
                        ? ordered_json{{"size", *request.sample}, {"seed", request.sample_seed}}
                        : ordered_json(nullptr);
    out["module"] = request.module ? ordered_json{{"path", request.module->path},
                                                  {"sha256", request.module->sha256}}
                                   : ordered_json(nullptr);
    ordered_json lines = ordered_json::array();
    for (const LineVerdict &verdict : run.verdicts) {
        ordered_json line;
        line["file"] = verdict.file;
        line["line"] = verdict.line;
        line["instance"] = verdict.instance;
        line["seed"] = verdict.seed;
        line["verdict"] = verdict_word(verdict.verdict);
        if (verdict.verdict == Verdict::Unrepeatable || verdict.verdict == Verdict::NotHere)
            line["refusal"] = verdict.verdict == Verdict::Unrepeatable ? "not reproducible"
                                                                       : "lacking what it needs";
        line["reason"] =
            verdict.reason.empty() ? ordered_json(nullptr) : ordered_json(verdict.reason);
        // The differences hold JSON text, so it is parsed back into values; a field that was
        // missing was written as "null" by field_text and comes out as null.
        ordered_json differences = ordered_json::array();
        for (const FigureDifference &difference : verdict.differences)
            differences.push_back({{"figure", difference.figure},
                                   {"recorded", ordered_json::parse(difference.recorded)},
                                   {"now", ordered_json::parse(difference.now)}});
        line["differences"] = std::move(differences);
        lines.push_back(std::move(line));
    }
    out["lines"] = std::move(lines);
    out["confirmed"] = run.count(Verdict::Confirmed);
    out["differ"] = run.count(Verdict::Differs);
    out["refused"] = run.count(Verdict::Unrepeatable) + run.count(Verdict::NotHere);
    out["interrupted"] = run.interrupted;
    return out;
}

}  // namespace velk::host
