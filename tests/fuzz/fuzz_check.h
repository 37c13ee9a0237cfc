// Shared by the fuzz targets: a failed property prints what broke and aborts,
// which libFuzzer (or the replay driver) reports with the input that did it.
#pragma once

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition, ...)                                                          \
    do {                                                                                    \
        if (!(condition)) {                                                                 \
            std::fprintf(stderr, "fuzz property failed at %s:%d: %s: ", __FILE__, __LINE__, \
                         #condition);                                                       \
            std::fprintf(stderr, __VA_ARGS__);                                              \
            std::fprintf(stderr, "\n");                                                     \
            std::abort();                                                                   \
        }                                                                                   \
    } while (0)
