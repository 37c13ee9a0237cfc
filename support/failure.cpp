/*
 * Prints the message before throwing, because the thrown InternalFailure is empty and cannot carry
 * it.
 */
#include "failure.h"

#include <cstdio>

namespace velk {

void raise_failure_at(const char *message, SourceLocation where) {
    std::fprintf(stderr, "internal failure at %s:%u:%u: %s\n", where.file, where.line, where.column,
                 message);
    throw InternalFailure{};
}

}  // namespace velk
