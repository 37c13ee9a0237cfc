// The solver modules under test, each loaded once per test process.
#pragma once

#include "host/run/module.h"

namespace velk::testing {

inline host::Module &metered_module() {
    static host::Module module(VELK_METERED_MODULE);
    return module;
}

inline host::Module &unmetered_module() {
    static host::Module module(VELK_UNMETERED_MODULE);
    return module;
}

// A budget no test solve comes near.
inline constexpr int64_t kAmpleFuel = int64_t{1} << 60;

}  // namespace velk::testing
