/*
 * Builds a one-line description of the binary from compile-time macros, formatted into a caller's
 * buffer; the string form goes through the same function.
 */
#include "host/run/build_identity.h"

#include <algorithm>
#include <cstdio>

#include "velk_build_commit.h"

namespace velk::host {

std::string velk_version() { return VELK_VERSION; }

size_t format_build_description(char *buffer, size_t size) {
#if defined(__clang__)
    int length =
        std::snprintf(buffer, size, "velk %s (commit %s, clang %d.%d.%d)", VELK_VERSION,
                      VELK_BUILD_COMMIT, __clang_major__, __clang_minor__, __clang_patchlevel__);
#else
    int length = std::snprintf(buffer, size, "velk %s (commit %s, compiler %s)", VELK_VERSION,
                               VELK_BUILD_COMMIT, __VERSION__);
#endif
    // snprintf returns the length the whole text needs, so 300 characters into 256 bytes give
    // min(300, 255) = 255; a failure or a size of 0 gives 0.
    return length < 0 ? 0 : std::min(static_cast<size_t>(length), size == 0 ? 0 : size - 1);
}

std::string velk_build_description() {
    char text[256];
    size_t length = format_build_description(text, sizeof text);
    return std::string(text, length);
}

}  // namespace velk::host
