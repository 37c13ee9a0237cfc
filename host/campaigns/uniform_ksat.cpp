#include "host/campaigns/uniform_ksat.h"

#include <cmath>
#include <string>

#include "host/formats/input_error.h"
#include "host/formats/printf_text.h"

namespace velk::host {

namespace {

constexpr uint64_t kMostVariables = 2147483646;
constexpr uint64_t kMostLiterals = uint64_t{1} << 28;
constexpr uint32_t kLargestK = 64;

class SplitMix64 {
public:
    explicit SplitMix64(uint64_t seed) : state_(seed) {}

    uint64_t next() {
        state_ += 0x9e3779b97f4a7c15u;
        uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        return z ^ (z >> 31);
    }

    // Uniform below `n` (n >= 1), by rejection of the draws past the last
    // whole multiple of n.
    uint64_t below(uint64_t n) {
        uint64_t remainder = (0 - n) % n;  // 2^64 mod n
        for (;;) {
            uint64_t x = next();
            if (remainder == 0 || x < 0 - remainder) return x % n;
        }
    }

    bool top_bit() { return (next() >> 63) != 0; }

private:
    uint64_t state_;
};

void check(const UniformKsat &model) {
    if (model.variables < 1 || model.variables > kMostVariables)
        throw InputError("--vars must be from 1 to 2147483646, not " +
                         std::to_string(model.variables) + ".");
    if (!std::isfinite(model.ratio) || !(model.ratio > 0))
        throw InputError("--ratio must be a finite number above 0.");
    if (model.k < 2 || model.k > kLargestK || model.k > model.variables)
        throw InputError(
            "--k must be from 2 to 64 and at most --vars (a clause's variables are "
            "distinct), not " +
            std::to_string(model.k) + ".");
    double literals = std::round(model.ratio * double(model.variables)) * model.k;
    if (literals > double(kMostLiterals))
        throw InputError(
            printf_text("--ratio %g with --vars %llu and --k %u asks for %.0f "
                        "literals, beyond the %llu velk writes.",
                        model.ratio, (unsigned long long)model.variables, model.k, literals,
                        (unsigned long long)kMostLiterals));
}

}  // namespace

uint64_t uniform_clause_count(const UniformKsat &model) {
    return uint64_t(std::llround(model.ratio * double(model.variables)));
}

UniformInstance generate_uniform_ksat(const UniformKsat &model) {
    check(model);
    SplitMix64 random(model.seed);
    UniformInstance instance;
    if (model.planted) {
        instance.model.resize(model.variables);
        for (uint64_t v = 0; v < model.variables; ++v) instance.model[v] = random.top_bit();
    }
    uint64_t count = uniform_clause_count(model);
    instance.clauses.reserve(count);
    std::vector<int32_t> clause(model.k);
    for (uint64_t i = 0; i < count; ++i) {
        for (;;) {
            for (uint32_t j = 0; j < model.k; ++j) {
                int32_t variable = 0;
                bool repeated = true;
                while (repeated) {
                    variable = int32_t(1 + random.below(model.variables));
                    repeated = false;
                    for (uint32_t earlier = 0; earlier < j; ++earlier)
                        repeated = repeated || clause[earlier] == variable;
                }
                clause[j] = variable;
            }
            bool satisfied = !model.planted;
            for (uint32_t j = 0; j < model.k; ++j) {
                bool negated = random.top_bit();
                if (model.planted && instance.model[size_t(clause[j] - 1)] != negated)
                    satisfied = true;
                if (negated) clause[j] = -clause[j];
            }
            if (satisfied) break;
        }
        instance.clauses.push_back(clause);
    }
    return instance;
}

std::string uniform_ksat_dimacs(const UniformKsat &model, const UniformInstance &instance) {
    std::string text = printf_text(
        "c uniform random %u-SAT%s: %llu variables, %zu clauses (ratio %g), seed %llu\n"
        "c drawn by velk generate --model uniform (SplitMix64; the draws in the order its help "
        "states)\n",
        model.k, model.planted ? ", planted" : "", (unsigned long long)model.variables,
        instance.clauses.size(), model.ratio, (unsigned long long)model.seed);
    if (model.planted) text += "c expected: sat\n";
    text += printf_text("p cnf %llu %zu\n", (unsigned long long)model.variables,
                        instance.clauses.size());
    for (const std::vector<int32_t> &clause : instance.clauses) {
        for (int32_t literal : clause) text += std::to_string(literal) + ' ';
        text += "0\n";
    }
    return text;
}

std::string planted_model_text(const UniformInstance &instance) {
    std::string text = "s SATISFIABLE\n";
    std::string line = "v";
    for (size_t v = 0; v < instance.model.size(); ++v) {
        std::string literal = (instance.model[v] ? " " : " -") + std::to_string(v + 1);
        if (line.size() + literal.size() > 78) {
            text += line + '\n';
            line = "v";
        }
        line += literal;
    }
    return text + line + " 0\n";
}

}  // namespace velk::host
