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

class Module {
public:
    // Loads the module at `path` with every symbol bound now. Throws
    // ModuleError naming the path and the missing file or symbol.
    explicit Module(const std::string &path);
    Module(const Module &) = delete;
    Module &operator=(const Module &) = delete;
    ~Module();

    const std::string &path() const { return path_; }

    VelkEntryPointFn entry_point() const { return entry_point_; }
    void help() const { help_(); }

    void set_fuel(int64_t budget);
    MeteringFigures figures() const;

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
