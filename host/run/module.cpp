#include "host/run/module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>

namespace velk::host {

namespace {

void *require_symbol(void *handle, const std::string &path, const char *name) {
    dlerror();
    void *symbol = dlsym(handle, name);
    if (symbol == nullptr)
        throw std::runtime_error("module " + path + " does not export the symbol '" + name + "'");
    return symbol;
}

template <class T>
T read_global(T *global) {
    return __atomic_load_n(global, __ATOMIC_RELAXED);
}

}  // namespace

Module::Module(const std::string &path) : path_(path) {
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char *reason = dlerror();
        throw std::runtime_error("cannot load module " + path + ": " +
                                 (reason != nullptr ? reason : "unknown reason"));
    }
    try {
        entry_point_ =
            reinterpret_cast<VelkEntryPointFn>(require_symbol(handle_, path, "entry_point"));
        help_ = reinterpret_cast<VelkHelpFn>(require_symbol(handle_, path, "help"));
        fuel_remaining_ = static_cast<int64_t *>(require_symbol(handle_, path, "__fuel_remaining"));
        runtime_signature_ =
            static_cast<uint64_t *>(require_symbol(handle_, path, "__runtime_signature"));
        total_memory_usage_ =
            static_cast<uint64_t *>(require_symbol(handle_, path, "__total_memory_usage"));
        curr_memory_usage_ =
            static_cast<int64_t *>(require_symbol(handle_, path, "__curr_memory_usage"));
        max_memory_usage_ =
            static_cast<int64_t *>(require_symbol(handle_, path, "__max_memory_usage"));
    } catch (...) {
        dlclose(handle_);
        throw;
    }
}

Module::~Module() { dlclose(handle_); }

void Module::set_fuel(int64_t budget) {
    __atomic_store_n(fuel_remaining_, budget, __ATOMIC_RELAXED);
}

MeteringFigures Module::figures() const {
    return MeteringFigures{read_global(fuel_remaining_), read_global(runtime_signature_),
                           read_global(total_memory_usage_), read_global(curr_memory_usage_),
                           read_global(max_memory_usage_)};
}

std::string default_module_path() {
    if (const char *env = std::getenv("VELK_MODULE"); env != nullptr && *env != '\0') return env;
    char buffer[4096];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return "sat_maximize.so";
    std::string exe(buffer, static_cast<size_t>(length));
    size_t slash = exe.rfind('/');
    return (slash == std::string::npos ? std::string() : exe.substr(0, slash + 1)) +
           "sat_maximize.so";
}

}  // namespace velk::host
