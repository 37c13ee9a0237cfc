# Debian packages of what cmake --install installs, made in the build folder
# by `cpack -G DEB` (scripts/debian_package.sh builds and checks them):
#   velk_VERSION_ARCH.deb      velk, its modules, the manual pages, the shell
#                              completions and the bundled example
#   velk-dev_VERSION_ARCH.deb  the host library, the headers, the package
#                              config and the module kit
# Their dependencies are the Debian packages of the shared libraries they
# link (dpkg-shlibdeps), and for velk-dev the Debian development packages a
# host on velk::host or a kit module builds with.
set(CPACK_PACKAGE_NAME velk)
set(CPACK_PACKAGE_VENDOR velk)
set(CPACK_PACKAGE_CONTACT "velk maintainers")
# Each package's description: its first line the summary.
string(CONCAT CPACK_DEBIAN_RUNTIME_DESCRIPTION
       "metered SAT-solver modules: solve, generate, verify, batch, compare, plot\n"
       "velk loads a SAT-solver module that charges fuel per basic block, solves\n"
       "challenges with it in a contained child process, and runs, summarises,\n"
       "compares, plots and reports campaigns of many solves, other solvers'\n"
       "programs among them.")
# Not stripped: velk tells sat_maximize from other modules by the module
# file's symbol table, which stripping would remove.
set(CPACK_STRIP_FILES OFF)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME velk)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION science)
# The completions load themselves where bash-completion is installed.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SUGGESTS bash-completion)
set(CPACK_DEBIAN_DEV_PACKAGE_NAME velk-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
string(CONCAT CPACK_DEBIAN_DEV_DESCRIPTION
       "velk's host library and module kit\n"
       "The headers, static libraries and CMake package config of velk::host and\n"
       "velk::boundary, and the module kit: velk_add_module() and the metering\n"
       "pass plugin, with which clang 14 builds a metered module of one's own.")
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS
    "velk (= ${PROJECT_VERSION}), cmake, clang-14, nlohmann-json3-dev, zlib1g-dev, liblzma-dev, libbz2-dev, libssl-dev, libmimalloc-dev")
include(CPack)
