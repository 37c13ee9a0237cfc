/*
 * Drives the module's entry point the way a host would and captures what the call did.
 * call_entry_point builds the boundary arguments, passes a callback that copies each reported
 * solution and answers as the script says, and reads the memory and metering figures on both sides
 * of the call. Errors the callback hands out count their own release, so a result shows both how
 * many were returned and how many were released. The remaining functions build challenges, from
 * which scenarios() makes a table pairing each input with the ending expected of it.
 */
#include "scripted_call.h"

#include <velk/boundary.h>

#include <cstring>
#include <stdexcept>

#include "host/campaigns/generate.h"
#include "host/run/allocator.h"
#include "host/run/solve.h"

namespace velk::robustness {

namespace {

struct Callback;

// The header must stay the first member: the module sees only a VelkError pointer, and
// release_script_error casts it back to the whole object. The owner must outlive the error, since
// releasing writes to it.
struct ScriptError {
    VelkError header;
    Callback *owner;
};

struct Callback {
    const CallScript *script;
    std::vector<std::vector<uint8_t>> reports;
    uint64_t errors_returned = 0;
    uint64_t errors_released = 0;
};

// The owner's count is raised before the delete, because the pointer to it lives in the object
// being freed.
void release_script_error(VelkError *error) {
    auto *object = reinterpret_cast<ScriptError *>(error);
    ++object->owner->errors_released;
    delete object;
}

const char *script_error_message(const VelkError *, size_t *len) {
    // Static, so the returned pointer stays valid after the error is released; the length leaves
    // out the terminating zero.
    static const char kMessage[] = "the scripted callback refused the solution";
    *len = sizeof kMessage - 1;
    return kMessage;
}

constexpr VelkErrorTable kScriptErrorTable = {release_script_error, script_error_message};

VelkErrorHandle save_solution(void *state, const VelkSolution *solution) {
    auto *callback = static_cast<Callback *>(state);
    // Taken before the append, so the first report asks the script for reply 0. The report is kept
    // even when the reply is an error or a throw.
    size_t index = callback->reports.size();
    callback->reports.emplace_back(solution->variables, solution->variables + solution->length);
    switch (callback->script->reply_to(index)) {
        case Reply::Record:
            return 0;
        case Reply::ReturnError:
            ++callback->errors_returned;
            // The handle is the object's address, with 0 meaning no error. Whoever receives it
            // must release it through the table, which frees it.
            return reinterpret_cast<VelkErrorHandle>(
                new ScriptError{{&kScriptErrorTable}, callback});
        case Reply::ThrowStd:
            throw std::runtime_error("the scripted callback failed");
        case Reply::ThrowInt:
            throw 7;
    }
    return 0;
}

// Every slot but the sixth is one the module must never touch.
constexpr VelkSaveSolutionTable kTable = {nullptr, sizeof(Callback), alignof(Callback),
                                          nullptr, nullptr,          save_solution};

}  // namespace

CallResult call_entry_point(Module &module, const CallRequest &request) {
    host::BoundaryChallenge challenge(*request.challenge, request.extra_list_capacity);
    CallResult result;
    // Read after the challenge is built but before the text is allocated, so the two live figures
    // match only if the text buffer has been released by the end.
    result.live_before = host::allocator_live_bytes();

    VelkHyperparameterText text{VELK_TEXT_ABSENT, nullptr, 0};
    if (request.text) {
        uint64_t capacity = request.text->size() + request.extra_text_capacity;
        // With zero capacity nothing is allocated, and the text is still passed as present, with a
        // non-null pointer that must not be read or freed.
        uint8_t *data = reinterpret_cast<uint8_t *>(1);
        if (capacity != 0) {
            data = static_cast<uint8_t *>(velk_alloc(capacity, 1));
            if (data == nullptr) velk_alloc_error(capacity, 1);
            std::memcpy(data, request.text->data(), request.text->size());
        }
        // Capacity and length differ when spare room is requested: "{}" with one extra byte gives
        // capacity 3 and length 2.
        text = VelkHyperparameterText{capacity, data, request.text->size()};
        result.text_capacity = capacity;
    }

    Callback callback{&request.script, {}, 0, 0};
    // The budget is set before the first figures are read, so their difference covers the call
    // alone. Without a requested fuel, the module's current budget stands.
    if (request.fuel) module.set_fuel(*request.fuel);
    result.before = module.figures();
    VelkErrorHandle error = module.entry_point()(challenge.get(), &callback, &kTable, &text);
    // The error object is the module's until the host releases it: the
    // figures are read once it is gone.
    if (error != 0) result.error = host::take_error_message(error);
    result.after = module.figures();
    result.live_after = host::allocator_live_bytes();
    result.reports = std::move(callback.reports);
    result.errors_returned = callback.errors_returned;
    result.errors_released = callback.errors_released;
    return result;
}

ChallengeValue satisfiable(uint64_t n, uint8_t seed_byte) {
    host::Seed seed{};
    seed.fill(seed_byte);
    return host::generate_challenge(seed, {n, 3000});
}

// Needs n of at least 3, as the clauses use variables 1 to 3; any further variables occur in no
// clause.
ChallengeValue unsatisfiable(uint64_t n) {
    ChallengeValue challenge;
    challenge.num_variables = n;
    // The eight clauses cover every sign pattern, so each assignment makes exactly one of them
    // false. For example, signs = 5 gives {-1, 2, -3}, which fails when 1 and 3 are true and 2 is
    // false.
    for (int signs = 0; signs < 8; ++signs)
        challenge.clauses.push_back({signs & 1 ? -1 : 1, signs & 2 ? -2 : 2, signs & 4 ? -3 : 3});
    return challenge;
}

std::vector<Scenario> scenarios() {
    auto make = [](uint64_t n, std::vector<std::vector<int32_t>> clauses) {
        ChallengeValue challenge;
        challenge.num_variables = n;
        challenge.clauses = std::move(clauses);
        challenge.seed[0] = 0x5a;
        return challenge;
    };
    // Clause order matters in some rows. In contradiction_before_bad_literal, 1 and -1 clash
    // before the out-of-range 9, so a contradiction is expected; in failure_after_simplifying, {1,
    // 1} forces 1 and {-1, 2} then forces 2, leaving 9 to cause the failure.
    return {
        {"satisfied", satisfiable(24, 1), std::nullopt, Ending::Satisfied},
        {"satisfied_with_text", satisfiable(24, 2), std::string(R"({"a": [1, {"b": null}]})"),
         Ending::Satisfied},
        {"budget_spent", unsatisfiable(), std::nullopt, Ending::BudgetSpent},
        {"budget_of_one_flip", unsatisfiable(2'000'000), std::nullopt, Ending::BudgetSpent},
        {"empty_first_clause", make(3, {{}, {1, 2}}), std::string("{}"), Ending::Contradiction},
        {"emptied_by_units", make(3, {{1, 1, 1}, {-1, -1, -1}, {2, 3}}), std::nullopt,
         Ending::Contradiction},
        {"no_variables_empty_clause", make(0, {{}}), std::nullopt, Ending::Contradiction},
        {"no_clauses", make(3, {}), std::nullopt, Ending::Failure},
        {"literal_zero", make(3, {{1, 2}, {0, 1}}), std::nullopt, Ending::Failure},
        {"literal_above_n", make(3, {{1, 2, 3}, {-4, 1}}), std::nullopt, Ending::Failure},
        {"literal_most_negative", make(3, {{INT32_MIN, 1}}), std::nullopt, Ending::Failure},
        {"no_variables_with_literal", make(0, {{1}}), std::nullopt, Ending::Failure},
        {"contradiction_before_bad_literal", make(3, {{1}, {-1}, {9}}), std::nullopt,
         Ending::Contradiction},
        {"failure_after_simplifying", make(3, {{1, 1}, {-1, 2}, {-2, 9}}), std::string("{}"),
         Ending::Failure},
        {"unreadable_text", make(3, {{1, 2}}), std::string("{\"a\": 1,}"), Ending::Unreadable},
        {"empty_text", make(3, {{1, 2}}), std::string(), Ending::Unreadable},
    };
}

}  // namespace velk::robustness
