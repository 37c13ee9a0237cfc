// The defaults of every solve, in one place: the module loaded when none
// is named, the fuel budget and the memory limit when none is given, and
// the identity of the module and of velk that every run records. solve,
// batch and bench all take them from here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/run/known_solver.h"
#include "host/run/module.h"
#include "host/run/module_copy.h"
#include "host/run/solve_request.h"

namespace velk::host {

// The budget velk stores when none is asked for: the largest, so that the
// search's own flip budget bounds the run.
inline constexpr int64_t kLargestFuelBudget = INT64_MAX;

// The bench's budget when none is asked for: enough that fuel never runs
// out, with room for the fuel a run charges past it.
inline constexpr int64_t kBenchFuelBudget = int64_t{1} << 62;

// The folder of velk's own modules, ending in '/': beside the running
// executable (a build tree), else lib/velk/ of its prefix when that holds
// sat_maximize.so (an installed velk).
std::string default_module_folder();

// The module a tool uses when none is named: $VELK_MODULE, else
// sat_maximize.so in default_module_folder().
std::string default_module_path();

// The module that `path` names: a name without '/' that is no file here
// but one of default_module_folder() ("sat_maximize.so") names that one;
// anything else is itself.
std::string named_module_path(const std::string &path);

// The unmetered build that the build puts beside a module:
// sat_maximize_unmetered.so in the folder of `module_path`.
std::string default_unmetered_path(const std::string &module_path);

// The memory limit of each of `solves_at_once` solves when none is given:
// three quarters of the physical memory shared among them (1 GiB when the
// physical memory is unknown), less the margin each run may hold beyond
// its limit (kModuleRunMargin), so that the runs together stay within the
// share whatever they do; at least kLeastDefaultMemoryLimit. The rest is
// velk's, the system's and other work's.
inline constexpr uint64_t kUnknownMemoryShare = uint64_t{1} << 30;
inline constexpr uint64_t kLeastDefaultMemoryLimit = uint64_t{16} << 20;
uint64_t default_memory_limit(unsigned solves_at_once = 1);

struct SolveDefaults {
    // The budget of a request that names none.
    int64_t fuel = kLargestFuelBudget;
    // Solves running side by side: by default they share what one solve
    // would get.
    unsigned solves_at_once = 1;
};

// Fills what the user left unset in `request`: the fuel budget and the
// memory limit (default_memory_limit of the solves at once).
void apply_solve_defaults(SolveRequest &request, const SolveDefaults &defaults = {});

// What a run records of the code that made it.
struct ModuleIdentity {
    std::string path;
    // The SHA-256 of the module file's bytes, 64 hexadecimal digits: two
    // builds of the same sources on the same toolchain agree; any change of
    // code or metering shows.
    std::string sha256;
    // Those bytes, which every solve loads (SolveRequest::module_copy).
    std::shared_ptr<const ModuleCopy> copy;
    // velk's own build (velk_build_description).
    std::string velk_build;
    // The solver the module is a build of, when velk knows it (null
    // otherwise): only then do its figures (max_flips, the set-up clock, the
    // least memory of its tables) apply.
    const KnownSolver *solver = nullptr;
};

// Reads the module at `path` once: its copy, and the identity of that.
// Throws ModuleError naming the path when the module cannot be read.
ModuleIdentity identify_module(const std::string &path);

}  // namespace velk::host
