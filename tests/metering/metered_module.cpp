/*
 * Loads a test module and hands out its globals and functions as plain typed pointers. The first
 * call of an accessor opens the library, looks up each name in turn and keeps the filled table in
 * a function-local static; later calls return that same table. The handle is never closed, so the
 * pointers hold until the process ends. A library or symbol that cannot be found aborts the
 * program with a message.
 */
#include "metered_module.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include <velk/boundary_names.h>

namespace velk::metering_test {
namespace {

void *openModule(const char *path) {
    // The two modules export the same names; RTLD_LOCAL keeps one from binding to the other's
    // symbols.
    void *handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
        std::abort();
    }
    return handle;
}

// T comes from the field being filled, and dlsym knows no types: a field whose declaration differs
// from the module's symbol compiles and goes wrong only in use.
template <typename T>
void resolve(void *handle, const char *name, T &slot) {
    void *address = dlsym(handle, name);
    if (address == nullptr) {
        std::fprintf(stderr, "the test module lacks %s\n", name);
        std::abort();
    }
    slot = reinterpret_cast<T>(address);
}

MeteredModule load(const char *path) {
    void *handle = openModule(path);
    MeteredModule module{};
    resolve(handle, boundary::kFuelRemaining, module.fuel_remaining);
    resolve(handle, boundary::kRuntimeSignature, module.runtime_signature);
    resolve(handle, boundary::kTotalMemoryUsage, module.total_memory_usage);
    resolve(handle, boundary::kCurrMemoryUsage, module.curr_memory_usage);
    resolve(handle, boundary::kMaxMemoryUsage, module.max_memory_usage);
    resolve(handle, "constant_leaf", module.constant_leaf);
    resolve(handle, "loop_iterations", module.loop_iterations);
    resolve(handle, "loop_step_three", module.loop_step_three);
    resolve(handle, "loop_over_words", module.loop_over_words);
    resolve(handle, "loop_following_links", module.loop_following_links);
    resolve(handle, "loop_then_report", module.loop_then_report);
    resolve(handle, "allocate", module.allocate);
    resolve(handle, "allocate_zeroed", module.allocate_zeroed);
    resolve(handle, "reallocate", module.reallocate);
    resolve(handle, "release", module.release);
    resolve(handle, "throw_out_through_cleanup", module.throw_out_through_cleanup);
    resolve(handle, "throw_out_without_cleanup", module.throw_out_without_cleanup);
    resolve(handle, "catch_after_cleanup", module.catch_after_cleanup);
    resolve(handle, "cleanups_counted", module.cleanups_counted);
    resolve(handle, "__velk_unmetered_pending_fuel", module.pending_fuel);
    resolve(handle, "__velk_unmetered_pending_signature", module.pending_signature);
    resolve(handle, "bench_xorshift", module.bench_xorshift);
    resolve(handle, "bench_collatz", module.bench_collatz);
    resolve(handle, "bench_branchy", module.bench_branchy);
    return module;
}

}  // namespace

const MeteredModule &meteredModule() {
    // Initialisation of a local static runs once even when several threads arrive together.
    static const MeteredModule module = load(VELK_METERING_TEST_MODULE);
    return module;
}

const MeteredModule &referenceModule() {
    // A separate library with its own globals, so its fuel and memory counters are independent of
    // those behind meteredModule.
    static const MeteredModule module = load(VELK_METERING_REFERENCE_MODULE);
    return module;
}

}  // namespace velk::metering_test
