#include "host/formats/challenge_json.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <stdexcept>

#include "host/formats/seed_text.h"

namespace velk::host {

namespace {

using nlohmann::json;

[[noreturn]] void reject(const std::string &source, const std::string &problem) {
    throw std::invalid_argument(source + ": " + problem);
}

}  // namespace

ChallengeValue parse_challenge_json(std::string_view text, const std::string &source) {
    json document;
    try {
        document = json::parse(text.begin(), text.end());
    } catch (const json::exception &error) {
        // A parse error, or a number beyond double's range (out_of_range).
        reject(source, std::string("not valid JSON (") + error.what() + ")");
    }
    if (!document.is_object()) reject(source, "the challenge must be a JSON object");
    for (const auto &[key, value] : document.items()) {
        (void)value;
        if (key != "seed" && key != "num_variables" && key != "clauses")
            reject(source, "unknown field '" + key + "' (expected seed, num_variables, clauses)");
    }

    ChallengeValue challenge;
    auto seed = document.find("seed");
    if (seed == document.end() || !seed->is_string())
        reject(source, "field 'seed' must be a string of 64 hexadecimal digits");
    try {
        challenge.seed = parse_seed_hex(seed->get<std::string>());
    } catch (const std::invalid_argument &error) {
        reject(source, std::string("field 'seed': ") + error.what());
    }

    auto variables = document.find("num_variables");
    if (variables == document.end() || !variables->is_number_unsigned())
        reject(source, "field 'num_variables' must be a non-negative integer below 2^64");
    challenge.num_variables = variables->get<uint64_t>();
    if (challenge.num_variables > kMaxVariables)
        reject(source, "field 'num_variables' is " + std::to_string(challenge.num_variables) +
                           ", beyond the most a challenge may have, " +
                           std::to_string(kMaxVariables));

    auto clauses = document.find("clauses");
    if (clauses == document.end() || !clauses->is_array())
        reject(source, "field 'clauses' must be an array of clauses");
    challenge.clauses.reserve(clauses->size());
    for (size_t c = 0; c < clauses->size(); ++c) {
        const json &clause = (*clauses)[c];
        if (!clause.is_array())
            reject(source, "clause " + std::to_string(c) + " must be an array of literals");
        std::vector<int32_t> &literals = challenge.clauses.emplace_back();
        literals.reserve(clause.size());
        for (size_t i = 0; i < clause.size(); ++i) {
            const json &literal = clause[i];
            bool fits = literal.is_number_integer() &&
                        (literal.is_number_unsigned() ? literal.get<uint64_t>() <= INT32_MAX
                                                      : literal.get<int64_t>() >= INT32_MIN &&
                                                            literal.get<int64_t>() <= INT32_MAX);
            if (!fits)
                reject(source, "literal " + std::to_string(i) + " of clause " + std::to_string(c) +
                                   " is not a signed 32-bit integer");
            int64_t value = literal.get<int64_t>();
            uint64_t variable = value < 0 ? 0 - static_cast<uint64_t>(value) : uint64_t(value);
            if (variable == 0 || variable > challenge.num_variables)
                reject(source, "literal " + std::to_string(i) + " of clause " + std::to_string(c) +
                                   ", " + std::to_string(value) + ", names no variable of the " +
                                   std::to_string(challenge.num_variables) + " in 'num_variables'");
            literals.push_back(static_cast<int32_t>(value));
        }
    }
    return challenge;
}

std::string challenge_json(const ChallengeValue &challenge) {
    std::string out = "{\"seed\": \"" + seed_hex(challenge.seed) +
                      "\", \"num_variables\": " + std::to_string(challenge.num_variables) +
                      ", \"clauses\": [";
    for (size_t c = 0; c < challenge.clauses.size(); ++c) {
        out += c == 0 ? "\n  [" : ",\n  [";
        const auto &clause = challenge.clauses[c];
        for (size_t i = 0; i < clause.size(); ++i) {
            if (i != 0) out += ", ";
            out += std::to_string(clause[i]);
        }
        out += "]";
    }
    out += challenge.clauses.empty() ? "]}\n" : "\n]}\n";
    return out;
}

}  // namespace velk::host
