/*
 * Makes one call of a module's entry_point and gathers what a test can observe of it: the reports,
 * the error text, the metering figures and the allocator's live bytes. A recorder derived from the
 * host's answers each report by the request's script, and hands out error objects that point back
 * to it so that their release is counted. The recorder must therefore outlive every error it
 * returns. The rest builds the shared challenges, each paired in the scenario table with the
 * ending its solve must reach.
 */
#include "harness/scripted_call.h"

#include <velk/boundary.h>

#include <cstring>
#include <stdexcept>

#include "harness/spare_room_challenge.h"
#include "host/campaigns/generate.h"
#include "host/run/allocator.h"
#include "host/run/report_recorder.h"
#include "host/run/solve.h"

namespace velk::testing {

namespace {

// The host's recorder, answering each report as the script says.
class ScriptedRecorder : public host::ReportRecorder {
public:
    explicit ScriptedRecorder(const CallScript &script) : script_(script) {}

    // Counts ReturnError replies only, since a throwing reply leaves answer() without touching it.
    // Equal counts here and in errors_released mean no error object was leaked.
    uint64_t errors_returned = 0;
    uint64_t errors_released = 0;

protected:
    VelkErrorHandle answer(size_t index) override {
        switch (script_.reply_to(index)) {
            case Reply::Record:
                return 0;
            case Reply::ReturnError:
                ++errors_returned;
                return reinterpret_cast<VelkErrorHandle>(new ScriptError{{&kErrorTable}, this});
            case Reply::ThrowStd:
                throw std::runtime_error("the scripted callback failed");
            case Reply::ThrowInt:
                throw 7;
        }
        // Reached only by a value outside the enumerators; it answers like Record.
        return 0;
    }

private:
    struct ScriptError {
        // Must stay the first member: the handle is this struct's address, and release_error casts
        // the VelkError pointer straight back.
        VelkError header;
        ScriptedRecorder *owner;
    };

    static void release_error(VelkError *error) {
        auto *object = reinterpret_cast<ScriptError *>(error);
        // The owner is read from the object, so the count has to come before the delete.
        ++object->owner->errors_released;
        delete object;
    }

    static const char *error_message(const VelkError *, size_t *len) {
        static const char kMessage[] = "the scripted callback refused the solution";
        *len = sizeof kMessage - 1;
        return kMessage;
    }

    static constexpr VelkErrorTable kErrorTable = {release_error, error_message};

    const CallScript &script_;
};

}  // namespace

CallResult call_entry_point(Module &module, const CallRequest &request) {
    SpareRoomChallenge challenge(*request.challenge, request.extra_list_capacity);
    CallResult result;
    // Read after the challenge is built but before the text is, so the challenge's own storage
    // stays out of the difference.
    result.live_before = host::allocator_live_bytes();

    VelkHyperparameterText text{VELK_TEXT_ABSENT, nullptr, 0};
    if (request.text) {
        text = host::handed_over_text(*request.text,
                                      request.text->size() + request.extra_text_capacity);
        // Noted before the call, which gets a pointer to text and takes the buffer over.
        result.text_capacity = text.capacity;
    }

    ScriptedRecorder recorder(request.script);
    // Set ahead of the first reading, so that the before figures already include this budget.
    if (request.fuel) module.set_fuel(*request.fuel);
    result.before = module.figures();
    VelkErrorHandle error = module.entry_point()(challenge.get(), recorder.state(),
                                                 host::ReportRecorder::table(), &text);
    // The error object is the module's until the host releases it: the
    // figures are read once it is gone.
    if (error != 0) result.error = host::take_error_message(error);
    result.after = module.figures();
    result.live_after = host::allocator_live_bytes();
    result.reports = std::move(recorder.reports);
    result.errors_returned = recorder.errors_returned;
    result.errors_released = recorder.errors_released;
    return result;
}

ChallengeValue satisfiable(uint64_t n, uint8_t seed_byte) {
    host::Seed seed{};
    seed.fill(seed_byte);
    return host::generate_challenge(seed, {n, 3000});
}

ChallengeValue unsatisfiable(uint64_t n) {
    ChallengeValue challenge;
    challenge.num_variables = n;
    // Bits 0 to 2 of signs negate variables 1 to 3: signs = 5 gives {-1, 2, -3}. Any assignment
    // falsifies exactly one of the eight clauses, all true failing signs = 7. The literals need n
    // to be at least 3.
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
    // In failure_after_simplifying, {1, 1} forces 1, then {-1, 2} forces 2, and {-2, 9} is left
    // with 9, above n = 3. An empty text is still a text, unlike nullopt, hence Unreadable.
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

}  // namespace velk::testing
