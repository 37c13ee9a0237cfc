// Internal failures: a broken invariant or unreadable input inside the module.
//
// A failure is reported on standard error with its message and source
// location when raised, then carried by the unwinder as an InternalFailure
// exception to the entry frame's barrier, which turns it into an error
// result. The exception carries no message: it was already reported.
#pragma once

#include <cstdint>

namespace velk {

struct SourceLocation {
    const char *file;
    unsigned line;
    unsigned column;
};

#define VELK_HERE_DEFAULTS                                                 \
    const char *file = __builtin_FILE(), unsigned line = __builtin_LINE(), \
               unsigned column = __builtin_COLUMN()

struct InternalFailure {};

// Reports `message` at `where` on standard error and throws InternalFailure.
[[noreturn]] void raise_failure_at(const char *message, SourceLocation where);

// Same, at the caller's location.
[[noreturn]] inline void raise_failure(const char *message, VELK_HERE_DEFAULTS) {
    raise_failure_at(message, SourceLocation{file, line, column});
}

// Raises the index-out-of-range failure unless index < length.
inline void check_index(uint64_t index, uint64_t length, VELK_HERE_DEFAULTS) {
    if (index >= length) [[unlikely]]
        raise_failure_at("index out of range", SourceLocation{file, line, column});
}

}  // namespace velk
