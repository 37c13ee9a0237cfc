# cmake --install: velk, the solver modules under lib/velk/ (where velk
# looks for them), the module kit, the host library with its public headers,
# and a package config, so that another CMake project writes
# find_package(velk [COMPONENTS boundary host]) and uses
#   boundary (no dependencies)
#     velk::boundary  the C boundary header alone, for a host of its own
#     velk_add_module()  the module kit (cmake/VelkModuleKit.cmake): a module
#                     of its own, metered as the shipped one is
#     velk::velk, velk::sat_maximize, velk::sat_maximize_unmetered,
#     velk::sat_maximize_counting
#                     the installed command and modules (the counting build
#                     gives velk the flips of a solve)
#   host (finds nlohmann_json, ZLIB, LibLZMA, BZip2, OpenSSL)
#     velk::host      the host library: load a module, read challenges, solve
#                     (its link options export the allocation entry points
#                     from the executable, as a host must)
# Without COMPONENTS, both.
include(CMakePackageConfigHelpers)

set(VELK_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/velk)
set(VELK_INSTALL_MODULEDIR ${CMAKE_INSTALL_LIBDIR}/velk)
set(VELK_INSTALL_KITDIR ${CMAKE_INSTALL_DATADIR}/velk/kit)

set_target_properties(velk_boundary PROPERTIES EXPORT_NAME boundary)
set_target_properties(velk_host PROPERTIES EXPORT_NAME host)
set_target_properties(velk_host_core PROPERTIES EXPORT_NAME host_core)
set_target_properties(velk_search_parameters PROPERTIES EXPORT_NAME search_parameters)
set_target_properties(velk_support_host PROPERTIES EXPORT_NAME support)
set_target_properties(velk_challenges_host PROPERTIES EXPORT_NAME challenges)

install(TARGETS velk EXPORT velk_boundary_targets RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        COMPONENT runtime)
install(TARGETS sat_maximize sat_maximize_unmetered sat_maximize_counting
        EXPORT velk_boundary_targets
        LIBRARY DESTINATION ${VELK_INSTALL_MODULEDIR} COMPONENT runtime)
install(TARGETS velk_boundary EXPORT velk_boundary_targets)
install(TARGETS velk_host velk_host_core velk_host_formats velk_host_supervise velk_host_run
                velk_host_external velk_host_campaigns velk_search_parameters velk_support_host
                velk_challenges_host
        EXPORT velk_host_targets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})

# Public headers: the boundary, the kit's, the module support and challenge
# model a module is written with, and the host library's entry points (the
# table of docs/library.md) with the headers they include; the rest stays private.
set(VELK_PUBLIC_HOST_HEADERS
    host/formats/challenge_file.h host/formats/challenge_value.h host/campaigns/generate.h
    host/formats/track_text.h host/run/module.h host/run/solve_request.h
    host/run/solve_defaults.h host/run/solve.h host/run/isolated_solve.h
    host/run/solve_outcome.h host/run/solve_status.h host/formats/solution_text.h
    host/formats/verify.h)
set(VELK_MODULE_HEADERS
    support/failure.h support/list.h support/memory.h support/json/json_value.h
    support/json/json_reader.h challenges/satisfiability/challenge.h
    challenges/satisfiability/fast_rng.h challenges/satisfiability/int_range.h
    challenges/satisfiability/chacha12_stream.h)

# velk_header_closure(<out> <header>...): the headers, relative to the source
# tree, with every project header they include, directly or not.
function(velk_header_closure out)
  set(pending ${ARGN})
  set(found "")
  while(pending)
    list(POP_FRONT pending header)
    if(header IN_LIST found)
      continue()
    endif()
    list(APPEND found ${header})
    file(STRINGS ${PROJECT_SOURCE_DIR}/${header} includes REGEX "^#include \"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
      if(EXISTS ${PROJECT_SOURCE_DIR}/${included})
        list(APPEND pending ${included})
      else()
        get_filename_component(folder ${header} DIRECTORY)
        list(APPEND pending ${folder}/${included})
      endif()
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

velk_header_closure(velk_installed_headers ${VELK_PUBLIC_HOST_HEADERS} ${VELK_MODULE_HEADERS})
foreach(header IN LISTS velk_installed_headers)
  get_filename_component(folder ${header} DIRECTORY)
  install(FILES ${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/velk/${folder})
endforeach()
install(FILES include/velk/boundary.h include/velk/boundary_names.h kit/include/velk/module.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/velk)

# The module kit: the plugin (it runs inside the build machine's clang, so a
# cross build installs the one it was handed), the runtime and the code
# every kit module links, compiled in the module's own project, the exports
# map, the recipe and the Arm toolchain file.
install(PROGRAMS ${VELK_METERING_PLUGIN_FILE} DESTINATION ${VELK_INSTALL_MODULEDIR}/kit)
foreach(source IN ITEMS metering/runtime/metering_runtime.cpp metering/runtime/metering_runtime.h
               kit/src/module_frame.cpp kit/src/module_support.cpp
               velk-binary/src/hyperparameter_text.cpp velk-binary/src/hyperparameter_text.h
               velk-binary/src/panic_error.cpp velk-binary/src/panic_error.h support/failure.cpp
               support/json/json_value.cpp support/json/json_reader.cpp
               challenges/satisfiability/generate_instance.cpp)
  get_filename_component(folder ${source} DIRECTORY)
  install(FILES ${source} DESTINATION ${VELK_INSTALL_KITDIR}/src/${folder})
endforeach()
install(FILES ${VELK_EXPORTS_MAP} DESTINATION ${VELK_INSTALL_KITDIR})
install(FILES cmake/VelkModule.cmake cmake/VelkModuleKit.cmake cmake/aarch64-linux-gnu.cmake
        DESTINATION ${VELK_INSTALL_CMAKEDIR})

install(EXPORT velk_boundary_targets NAMESPACE velk:: FILE velkBoundaryTargets.cmake
        DESTINATION ${VELK_INSTALL_CMAKEDIR})
install(EXPORT velk_host_targets NAMESPACE velk:: FILE velkHostTargets.cmake
        DESTINATION ${VELK_INSTALL_CMAKEDIR})
get_filename_component(velk_plugin_name ${VELK_METERING_PLUGIN_FILE} NAME)
set(VELK_INSTALL_PLUGIN ${VELK_INSTALL_MODULEDIR}/kit/${velk_plugin_name})
get_filename_component(velk_exports_map_name ${VELK_EXPORTS_MAP} NAME)
set(VELK_INSTALL_EXPORTS_MAP ${VELK_INSTALL_KITDIR}/${velk_exports_map_name})
configure_package_config_file(
  cmake/velkConfig.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/velkConfig.cmake
  INSTALL_DESTINATION ${VELK_INSTALL_CMAKEDIR}
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR VELK_INSTALL_KITDIR VELK_INSTALL_PLUGIN
            VELK_INSTALL_EXPORTS_MAP)
# 0.x: a new minor version may change the interface.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/velkConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/velkConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/velkConfigVersion.cmake
        DESTINATION ${VELK_INSTALL_CMAKEDIR})

# The manual pages and shell completions (docs/man/, completions/: written
# from velk's command tree by scripts/reference_files.sh), where man, bash,
# zsh and fish look under the prefix.
install(DIRECTORY docs/man/ DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime
        FILES_MATCHING PATTERN "*.1")
install(FILES completions/velk.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME velk
        COMPONENT runtime)
install(FILES completions/_velk DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions
        COMPONENT runtime)
install(FILES completions/velk.fish DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d
        COMPONENT runtime)
# The bundled example challenge, for a first solve of an installed velk.
install(FILES examples/small.json DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT runtime)
