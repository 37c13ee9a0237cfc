/*
 * Resolves module paths against the running executable's folder, derives a per-solve memory limit
 * from physical memory, and ties a run's recorded identity to one copy of the module's bytes. The
 * path functions only choose a name: a missing file goes unreported until identify_module reads
 * it. The folder is looked up afresh on each call.
 */
#include "host/run/solve_defaults.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "host/formats/content_hash.h"
#include "host/formats/input_error.h"
#include "host/run/build_identity.h"
#include "host/run/memory_limit.h"
#include "host/run/solver_lookup.h"

namespace velk::host {

std::string default_module_folder() {
    char buffer[4096];
    // readlink writes no terminating null, so the string below is built from the returned length.
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return "";
    std::string exe(buffer, static_cast<size_t>(length));
    size_t slash = exe.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
    // A build tree keeps the modules beside velk, an installed velk under
    // lib/velk/; beside it is named when neither holds one. /proc/self/exe
    // names the executable with every link resolved, so folding "bin/../lib"
    // names the same folder.
    std::string installed =
        std::filesystem::path(folder + VELK_INSTALLED_MODULE_DIR "/").lexically_normal().string();
    // With the module in both places, or in neither, the executable's own folder wins.
    if (access((folder + "sat_maximize.so").c_str(), F_OK) != 0 &&
        access((installed + "sat_maximize.so").c_str(), F_OK) == 0)
        return installed;
    return folder;
}

std::string default_module_path() {
    if (const char *env = std::getenv("VELK_MODULE"); env != nullptr && *env != '\0') return env;
    return default_module_folder() + "sat_maximize.so";
}

std::string named_module_path(const std::string &path) {
    if (path.empty() || path.find('/') != std::string::npos || access(path.c_str(), F_OK) == 0)
        return path;
    std::string own = default_module_folder() + path;
    return access(own.c_str(), F_OK) == 0 ? own : path;
}

std::string default_unmetered_path(const std::string &module_path) {
    size_t slash = module_path.rfind('/');
    return (slash == std::string::npos ? std::string() : module_path.substr(0, slash + 1)) +
           "sat_maximize_unmetered.so";
}

uint64_t default_memory_limit(unsigned solves_at_once) {
    uint64_t physical = physical_memory_bytes();
    // Dividing by 4 first keeps the product from overflowing. With 16 GiB and 4 solves, 12 GiB
    // splits into shares of 3 GiB; a count of 0 is taken as 1.
    uint64_t share =
        (physical == 0 ? kUnknownMemoryShare : physical / 4 * 3) / std::max(solves_at_once, 1u);
    // Compared as a sum before subtracting, because a share below the margin would wrap around as
    // an unsigned value.
    return share > kModuleRunMargin + kLeastDefaultMemoryLimit ? share - kModuleRunMargin
                                                               : kLeastDefaultMemoryLimit;
}

void apply_solve_defaults(SolveRequest &request, const SolveDefaults &defaults) {
    if (!request.fuel) request.fuel = defaults.fuel;
    if (!request.memory_limit) request.memory_limit = default_memory_limit(defaults.solves_at_once);
}

ModuleIdentity identify_module(const std::string &path) {
    ModuleIdentity identity;
    identity.path = path;
    // Hash and solver both come from this copy rather than the path, so they describe the same
    // bytes.
    identity.copy = std::make_shared<const ModuleCopy>(path);
    identity.sha256 = identity.copy->sha256();
    identity.velk_build = velk_build_description();
    identity.solver = known_solver(identity.copy->load_path());
    return identity;
}

}  // namespace velk::host
