// Building the solver's inputs from plain values, for tests of its stages.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include "challenges/satisfiability/challenge.h"
#include "support/list.h"

namespace velk_algorithms::satisfiability::sat_maximize::testing {

using velk_challenges::satisfiability::Clause;
using Clauses = std::vector<std::vector<int32_t>>;

// Copies each inner vector into a clause of its own and checks no literal, so tests can pass in a
// 0, an out-of-range literal or an empty clause.
inline velk::List<Clause> clause_list(const Clauses &clauses) {
    velk::List<Clause> list;
    for (const auto &clause : clauses)
        list.push_back(Clause::copy_of(clause.data(), clause.size()));
    return list;
}

// Keeps the order of clauses and literals, so comparing the result with == is sensitive to order.
inline Clauses clause_values(const velk::List<Clause> &list) {
    Clauses values;
    for (const Clause &clause : list) values.emplace_back(clause.begin(), clause.end());
    return values;
}

template <class Range>
auto values(const Range &list) {
    // Dereferencing the iterator may give a const reference, which a vector cannot hold, so the
    // qualifiers are stripped first.
    return std::vector<std::remove_cvref_t<decltype(*list.begin())>>(list.begin(), list.end());
}

// Variables (1-based) whose byte is set.
inline std::vector<uint64_t> set_variables(const velk::List<uint8_t> &flags) {
    // Filled in ascending order: the bytes {0, 1, 1} give {2, 3}.
    std::vector<uint64_t> variables;
    for (uint64_t i = 0; i < flags.size(); ++i)
        if (flags[i] != 0) variables.push_back(i + 1);
    return variables;
}

}  // namespace velk_algorithms::satisfiability::sat_maximize::testing
