// What velk knows of sat_maximize, and that it knows it of sat_maximize
// alone: every build of the solver is recognised by its code, any other
// module (or a file that is no module) is not, and the figures are the
// solver's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "host/run/solver_lookup.h"
#include "satisfiability/sat_maximize/search_parameters.h"

namespace velk::host {
namespace {

// A file holding the first `bytes` bytes of `source` (all of them for 0).
std::string copy_of(const std::string &source, size_t bytes) {
    std::ifstream in(source, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes != 0) content.resize(std::min(bytes, content.size()));
    char name[] = "/tmp/velk-known-solver-XXXXXX";
    int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    close(fd);
    return name;
}

TEST(KnownSolver, EveryBuildOfSatMaximizeAndNothingElse) {
    const KnownSolver *metered = known_solver(VELK_METERED_MODULE);
    ASSERT_NE(metered, nullptr);
    EXPECT_EQ(metered->name(), "sat_maximize");
    EXPECT_EQ(known_solver(VELK_UNMETERED_MODULE), metered);
    // Renamed, it is still the solver: its code says so, not its name.
    std::string renamed = copy_of(VELK_METERED_MODULE, 0);
    EXPECT_EQ(known_solver(renamed), metered);

    std::string cut = copy_of(VELK_METERED_MODULE, 4096);
    for (const std::string &other :
         {std::string(VELK_CRASHING_MODULE), cut, std::string("/nonexistent/sat_maximize.so"),
          std::string("/dev/null"), std::string(__FILE__)})
        EXPECT_EQ(known_solver(other), nullptr) << other;
    unlink(renamed.c_str());
    unlink(cut.c_str());
}

// The budget is the solver's own computation; what the host can get wrong
// is the order it hands the counts on in, so the case is one where the
// order matters.
TEST(KnownSolver, SatMaximizesFlipBudgetIsTheSolversOwn) {
    const KnownSolver &solver = *known_solver(VELK_METERED_MODULE);
    auto own = [](uint64_t clauses, uint64_t variables) {
        return velk_algorithms::satisfiability::sat_maximize::search_parameters(clauses, variables)
            .max_flips;
    };
    const uint64_t clauses = 500, variables = 100;
    ASSERT_NE(own(clauses, variables), own(variables, clauses));
    EXPECT_EQ(solver.max_flips(clauses, variables), own(clauses, variables));
}

TEST(KnownSolver, SatMaximizesTablesAndSetUpClock) {
    const KnownSolver &solver = *known_solver(VELK_METERED_MODULE);
    EXPECT_EQ(solver.least_table_bytes(1000, 4267), 1000u * 40 + 4267u * 48);
    EXPECT_EQ(solver.least_table_bytes(UINT64_MAX, 1), UINT64_MAX);
    EXPECT_EQ(solver.least_table_bytes(1, UINT64_MAX / 40), UINT64_MAX);
    // Half its last set-up allocation, 8 bytes per working clause.
    EXPECT_EQ(solver.phase_request_bytes(4267), 4u * 4267);
    EXPECT_EQ(solver.phase_request_bytes(3), 64u);
}

}  // namespace
}  // namespace velk::host
