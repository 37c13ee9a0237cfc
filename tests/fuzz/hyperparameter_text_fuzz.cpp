// Any bytes as the hyperparameter text. The reader must agree with an
// independent JSON parser on which texts are objects (nesting beyond 127
// levels excepted, which it alone refuses) and on what they hold, keys in
// ascending byte order; and entry_point must either solve (one report) or
// return the barrier's error without any report, releasing the text buffer
// exactly once either way, and holding no memory afterwards.
#include <nlohmann/json.hpp>

#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "harness/modules.h"
#include "harness/scripted_call.h"
#include "host/run/allocator.h"
#include "support/json/json_reader.h"

namespace {

using nlohmann::json;
using velk::json::Kind;

// The independent parser's reading of a value held by our reader.
json as_json(const velk::json::Value &value);

json as_json(const velk::json::Object &object) {
    json out = json::object();
    std::string_view previous;
    bool first = true;
    for (const velk::json::Member &member : object) {
        std::string_view key = velk::json::view(member.key);
        FUZZ_CHECK(first || previous < key, "keys out of order or repeated");
        previous = key, first = false;
        out[std::string(key)] = as_json(member.value);
    }
    return out;
}

json as_json(const velk::json::Value &value) {
    switch (value.kind()) {
        case Kind::Null:
            return nullptr;
        case Kind::Boolean:
            return value.as_boolean();
        case Kind::Number:
            return json::parse(value.text());
        case Kind::String:
            return std::string(value.text());
        case Kind::Array: {
            json out = json::array();
            for (const velk::json::Value &item : value.as_array()) out.push_back(as_json(item));
            return out;
        }
        case Kind::Object:
            return as_json(value.as_object());
    }
    return nullptr;
}

size_t depth(const json &value) {
    size_t deepest = 0;
    if (value.is_structured())
        for (const json &item : value) deepest = std::max(deepest, depth(item));
    return value.is_structured() ? deepest + 1 : 0;
}

// The independent verdict: 1 an object we must read, 0 not JSON or not an
// object, -1 no verdict (a number outside double's range, which the other
// parser refuses and our reader keeps as text). Texts holding a NUL byte
// are judged apart.
int oracle(std::string_view text, json &document) {
    try {
        document = json::parse(text.begin(), text.end());
    } catch (const json::out_of_range &error) {
        FUZZ_CHECK(std::strstr(error.what(), "number overflow") != nullptr, "%s", error.what());
        return -1;
    } catch (const json::parse_error &) {
        return 0;
    }
    return document.is_object() ? 1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    velk::testing::metered_module();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);

    velk::json::Object map;
    bool readable;
    int64_t live_before = velk::host::allocator_live_bytes();
    {
        velk::json::ReadError error;
        readable = velk::json::read_object(text, map, error);
        if (!readable) {
            FUZZ_CHECK(error.description != nullptr && *error.description != '\0',
                       "a refusal without a description");
            FUZZ_CHECK(error.line >= 1 && error.column >= 1, "a refusal at line %llu column %llu",
                       static_cast<unsigned long long>(error.line),
                       static_cast<unsigned long long>(error.column));
        }
    }
    json document;
    int verdict = oracle(text, document);
    if (text.find('\0') != std::string::npos) {
        // No JSON text holds a NUL byte (in a string it must be escaped); the
        // other parser takes one outside strings for the end of the input.
        FUZZ_CHECK(!readable, "a text holding a NUL byte was read");
    } else if (verdict >= 0) {
        bool expected = verdict == 1 && depth(document) <= velk::json::kMaxNesting;
        FUZZ_CHECK(readable == expected, "read_object says %s, the other parser %s",
                   readable ? "readable" : "unreadable", expected ? "readable" : "unreadable");
        if (readable) FUZZ_CHECK(as_json(map) == document, "the map differs from the text");
    }
    map = velk::json::Object();
    FUZZ_CHECK(velk::host::allocator_live_bytes() == live_before, "the reader kept memory");

    // The same text through the module, in a buffer with spare capacity
    // when the input's length says so (none for an empty text: capacity 0).
    velk::host::ChallengeValue challenge;
    challenge.num_variables = 2;
    challenge.clauses = {{}, {1, 2}};
    velk::testing::CallRequest request;
    request.challenge = &challenge;
    request.text = text;
    request.extra_text_capacity = size % 4;
    request.fuel = velk::testing::kAmpleFuel;
    velk::testing::CallResult result =
        velk::testing::call_entry_point(velk::testing::metered_module(), request);

    if (readable) {
        FUZZ_CHECK(!result.error, "a readable text failed in the module");
        FUZZ_CHECK(result.reports.size() == 1, "%zu reports", result.reports.size());
    } else {
        FUZZ_CHECK(result.error == std::string(velk::testing::kPanic),
                   "an unreadable text did not give the barrier's error");
        FUZZ_CHECK(result.reports.empty(), "the solver ran on an unreadable text");
    }
    FUZZ_CHECK(result.live_after == result.live_before,
               "the host allocator holds %lld bytes more after the call",
               static_cast<long long>(result.live_after - result.live_before));
    int64_t held = result.after.curr_memory_usage - result.before.curr_memory_usage;
    FUZZ_CHECK(held == -static_cast<int64_t>(result.text_capacity),
               "current usage moved by %lld with a text buffer of %llu bytes",
               static_cast<long long>(held), static_cast<unsigned long long>(result.text_capacity));
    return 0;
}
