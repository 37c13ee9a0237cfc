/*
 * Checks an assignment against the clauses of a challenge. The number of values is compared first,
 * then the clauses are tried in order up to the first that no literal satisfies. The verdict holds
 * that clause's index, or none on success, with a sentence for the user.
 */
#include "host/formats/verify.h"
#include "host/formats/input_error.h"

#include <stdexcept>

namespace velk::host {

namespace {

bool literal_true(int32_t literal, const std::vector<Value> &values) {
    // Widening before negating gives even INT32_MIN its magnitude, 2147483648, which an int32_t
    // cannot hold.
    uint64_t variable = literal < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(literal))
                                    : static_cast<uint64_t>(literal);
    // A variable past the end was left out of the assignment and, like an Unassigned one, makes
    // neither of its literals true.
    if (variable == 0 || variable > values.size()) return false;
    Value value = values[variable - 1];
    return literal > 0 ? value == Value::True : value == Value::False;
}

std::string literals_text(ClauseList::Clause clause) {
    if (clause.empty()) return "no literals";
    std::string text;
    for (int32_t literal : clause) {
        if (!text.empty()) text += ' ';
        text += std::to_string(literal);
    }
    return text;
}

}  // namespace

Verdict verify_assignment(const ChallengeValue &challenge, const Assignment &assignment,
                          const std::string &challenge_name, const std::string &solution_name) {
    uint64_t given = assignment.values.size();
    if (given > challenge.num_variables)
        throw InputError(solution_name + " assigns " + std::to_string(given) + " variables but " +
                         challenge_name + " has only " + std::to_string(challenge.num_variables) +
                         ".");
    // The value lines may leave variables out; a whole Solution may not.
    if (assignment.form != SolutionForm::ValueLines && given != challenge.num_variables)
        throw InputError(solution_name + " assigns " + std::to_string(given) + " variables but " +
                         challenge_name + " has " + std::to_string(challenge.num_variables) + ".");
    // A partial assignment passes if its given values already satisfy each clause. An empty clause
    // is never satisfied, and a challenge without clauses always is.
    for (size_t c = 0; c < challenge.clauses.size(); ++c) {
        bool satisfied = false;
        for (int32_t literal : challenge.clauses[c])
            if (literal_true(literal, assignment.values)) {
                satisfied = true;
                break;
            }
        // The index in the verdict counts from 0, the one in the text from 1.
        if (!satisfied)
            return Verdict{c, "clause " + std::to_string(c + 1) + " of " +
                                  std::to_string(challenge.clauses.size()) + " in " +
                                  challenge_name + " (counting from 1; literals " +
                                  literals_text(challenge.clauses[c]) + ") is not satisfied by " +
                                  solution_name + "."};
    }
    return Verdict{std::nullopt, solution_name + " satisfies all " +
                                     std::to_string(challenge.clauses.size()) + " clauses of " +
                                     challenge_name + "."};
}

}  // namespace velk::host
