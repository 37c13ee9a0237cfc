#include "host/run/build_identity.h"

#include "velk_build_commit.h"

namespace velk::host {

std::string velk_version() { return VELK_VERSION; }

std::string velk_build_description() {
#if defined(__clang__)
    std::string compiler = "clang " + std::to_string(__clang_major__) + "." +
                           std::to_string(__clang_minor__) + "." +
                           std::to_string(__clang_patchlevel__);
#else
    std::string compiler = "compiler " __VERSION__;
#endif
    return "velk " + velk_version() + " (commit " VELK_BUILD_COMMIT ", " + compiler + ")";
}

}  // namespace velk::host
