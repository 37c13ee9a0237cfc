// Loading a solver module into this process and driving its exports.
#pragma once

#include <velk/boundary.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace velk::host {

// The five metering globals of a module, read at one moment.
struct MeteringFigures {
    int64_t fuel_remaining = 0;
    uint64_t runtime_signature = 0;
    uint64_t total_memory_usage = 0;
    int64_t curr_memory_usage = 0;
    int64_t max_memory_usage = 0;
};

// The module could not be loaded, or failed outside a solve (its help).
class ModuleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws ModuleError, as Module's constructor words it, when the file at
// `path` cannot be a module for this machine by its ELF header (not ELF,
// another machine), without loading anything: a check that the process
// may make before it hands the module to its children.
void check_module_header(const std::string &path);

// A module loaded into this process (dlopen with RTLD_NOW): its
// entry_point, help and the five metering globals. The module imports the
// process's allocation entry points, so the executable must export them
// (velk::host's link options do). The globals are the module's, one set per
// loaded file: two Module objects of one path share them, and a solve
// changes them for every holder. A module is untrusted code: what it does
// when called (crash, exhaust its fuel and end the process, loop) is
// contained only by calling it in a child process (isolated_solve.h).
class Module {
public:
    // Loads the module at `path` with every symbol bound now. Throws
    // ModuleError naming the path and the missing file or symbol.
    explicit Module(const std::string &path) : Module(path, path) {}
    // The same for the module named `path` whose bytes this process reads
    // at `file` (its copy, module_copy.h).
    Module(const std::string &path, const std::string &file);
    Module(const Module &) = delete;
    Module &operator=(const Module &) = delete;
    // Releases this process's hold on the module (dlclose).
    ~Module();

    const std::string &path() const { return path_; }

    // The module's exports, as boundary.h declares them; valid while this
    // object lives.
    VelkEntryPointFn entry_point() const { return entry_point_; }
    // Prints the module's help text on this process's standard output.
    void help() const { help_(); }

    // Stores `budget` in __fuel_remaining: the fuel the next call may charge.
    void set_fuel(int64_t budget);
    // The five globals, read now.
    MeteringFigures figures() const;

    // Another symbol the module exports, beyond the boundary's; null when
    // it has none of that name.
    void *symbol(const char *name) const;

private:
    std::string path_;
    void *handle_ = nullptr;
    VelkEntryPointFn entry_point_ = nullptr;
    VelkHelpFn help_ = nullptr;
    int64_t *fuel_remaining_ = nullptr;
    uint64_t *runtime_signature_ = nullptr;
    uint64_t *total_memory_usage_ = nullptr;
    int64_t *curr_memory_usage_ = nullptr;
    int64_t *max_memory_usage_ = nullptr;
};

}  // namespace velk::host
