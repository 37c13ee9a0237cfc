# nlohmann-json (header-only) from the build machine, for a cross build.
include(${CMAKE_CURRENT_LIST_DIR}/../header_only_package.cmake)
velk_cross_header_package(TARGET nlohmann_json::nlohmann_json HEADERS nlohmann)
