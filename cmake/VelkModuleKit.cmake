# The module kit of an installed velk: velk_add_module() builds a module of
# one's own exactly as the shipped module is built (module optimisation
# level, the metering plugin, the metering runtime, the boundary's exports
# only). Included by the package config, which sets
#   VELK_KIT_INCLUDE_DIR       the installed headers (velk/boundary.h, velk/module.h, ...)
#   VELK_KIT_SOURCE_DIR        the kit's sources: runtime, entry frame, support code
#   VELK_METERING_PLUGIN_FILE  the pass plugin, for the build machine's clang 14
#   VELK_EXPORTS_MAP           the version script that exports the boundary's symbols
#   VELK_BOUNDARY_kEntryPoint, VELK_BOUNDARY_kHelp  the exported functions' names
include(${CMAKE_CURRENT_LIST_DIR}/VelkModule.cmake)

# Floating point one rounding per operation on every machine (no fused
# multiply-add), as in velk's own build: a module's results must not depend
# on the machine it was built for.
set(VELK_KIT_COMPILE_OPTIONS -ffp-contract=off $<$<COMPILE_LANGUAGE:CXX>:-fsized-deallocation>
    -ffile-prefix-map=${VELK_KIT_SOURCE_DIR}/= -ffile-prefix-map=${VELK_KIT_INCLUDE_DIR}/=)

# Stops configuring unless LANGUAGE's compiler is clang 14, which alone loads
# the metering plugin.
function(velk_require_module_compiler name language)
  if(NOT CMAKE_${language}_COMPILER_LOADED)
    message(FATAL_ERROR "velk_add_module(${name}) needs ${language} enabled: "
                        "project(... LANGUAGES C CXX) before find_package(velk)")
  endif()
  if(NOT CMAKE_${language}_COMPILER_ID STREQUAL "Clang"
     OR NOT CMAKE_${language}_COMPILER_VERSION MATCHES "^14\\.")
    message(FATAL_ERROR "velk modules are built with clang 14 (the metering is a clang 14 pass "
                        "plugin), not ${CMAKE_${language}_COMPILER_ID} "
                        "${CMAKE_${language}_COMPILER_VERSION}: configure a new build folder with "
                        "-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14")
  endif()
endfunction()

# The metering runtime (not instrumented) and the kit's code as two archives,
# metered and memory-only, made once per project. A module links the archive
# of its build: the entry frame comes in unless the module defines
# entry_point and help itself, and the support code only where it is used.
function(velk_add_kit_targets)
  if(TARGET velk_metering_runtime)
    return()
  endif()
  add_library(velk_metering_runtime OBJECT
              ${VELK_KIT_SOURCE_DIR}/metering/runtime/metering_runtime.cpp)
  target_compile_options(velk_metering_runtime PRIVATE ${VELK_MODULE_COMPILE_OPTIONS}
                         ${VELK_KIT_COMPILE_OPTIONS})
  target_include_directories(velk_metering_runtime PRIVATE ${VELK_KIT_INCLUDE_DIR})
  set_target_properties(velk_metering_runtime PROPERTIES POSITION_INDEPENDENT_CODE ON
                        CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON
                        INTERPROCEDURAL_OPTIMIZATION OFF)
  foreach(variant IN ITEMS metered unmetered)
    add_library(velk_kit_${variant} STATIC
                ${VELK_KIT_SOURCE_DIR}/kit/src/module_frame.cpp
                ${VELK_KIT_SOURCE_DIR}/kit/src/module_support.cpp
                ${VELK_KIT_SOURCE_DIR}/velk-binary/src/hyperparameter_text.cpp
                ${VELK_KIT_SOURCE_DIR}/velk-binary/src/panic_error.cpp
                ${VELK_KIT_SOURCE_DIR}/support/failure.cpp
                ${VELK_KIT_SOURCE_DIR}/support/json/json_value.cpp
                ${VELK_KIT_SOURCE_DIR}/support/json/json_reader.cpp
                ${VELK_KIT_SOURCE_DIR}/challenges/satisfiability/generate_instance.cpp)
    target_include_directories(velk_kit_${variant} PRIVATE ${VELK_KIT_SOURCE_DIR}
                               ${VELK_KIT_INCLUDE_DIR} ${VELK_KIT_INCLUDE_DIR}/velk)
    # The support code's sources include their own headers by bare name;
    # those are installed with the public headers.
    target_compile_options(velk_kit_${variant} PRIVATE ${VELK_KIT_COMPILE_OPTIONS}
                           "SHELL:-iquote ${VELK_KIT_INCLUDE_DIR}/velk/support"
                           "SHELL:-iquote ${VELK_KIT_INCLUDE_DIR}/velk/support/json")
    set_target_properties(velk_kit_${variant} PROPERTIES POSITION_INDEPENDENT_CODE ON
                          CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON
                          INTERPROCEDURAL_OPTIMIZATION OFF)
  endforeach()
  velk_meter_sources(velk_kit_metered)
  velk_meter_sources(velk_kit_unmetered UNMETERED)
endfunction()

# Builds the module NAME (NAME.so) from SOURCES, metered, and with UNMETERED
# its twin NAME_unmetered.so too (no fuel, no signature, the same memory
# figures). LANGUAGE (default CXX) is the language of SOURCES. The sources
# see velk/boundary.h, velk/module.h and the model's and support code's C++
# headers; they define velk_module_solve and velk_module_help_text
# (velk/module.h), or entry_point and help themselves (velk/boundary.h with
# VELK_MODULE_EXPORTS). The allocation entry points stay undefined: the host
# process provides them.
#   velk_add_module(<name> SOURCES <source>... [UNMETERED] [LANGUAGE C|CXX])
function(velk_add_module name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "UNMETERED" "LANGUAGE" "SOURCES")
  if(arg_UNPARSED_ARGUMENTS OR NOT arg_SOURCES)
    message(FATAL_ERROR "velk_add_module(${name}): expected SOURCES <source>... [UNMETERED] "
                        "[LANGUAGE C|CXX], got ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_LANGUAGE)
    set(arg_LANGUAGE CXX)
  endif()
  if(NOT arg_LANGUAGE MATCHES "^(C|CXX)$")
    message(FATAL_ERROR "velk_add_module(${name}): LANGUAGE is C or CXX, not ${arg_LANGUAGE}")
  endif()
  # The kit's own code is C++ whatever the module's language.
  velk_require_module_compiler(${name} CXX)
  velk_require_module_compiler(${name} ${arg_LANGUAGE})
  velk_add_kit_targets()

  set(builds ${name} metered)
  if(arg_UNMETERED)
    list(APPEND builds ${name}_unmetered unmetered)
  endif()
  set_source_files_properties(${arg_SOURCES} PROPERTIES LANGUAGE ${arg_LANGUAGE})
  while(builds)
    list(POP_FRONT builds target variant)
    add_library(${target} SHARED ${arg_SOURCES})
    # No link-time optimisation: the plugin meters each object as clang
    # compiles it, and the linker's optimiser would rework that code without
    # the plugin.
    set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX ".so" LINKER_LANGUAGE CXX
                          LINK_DEPENDS ${VELK_EXPORTS_MAP} POSITION_INDEPENDENT_CODE ON
                          C_STANDARD 11 CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON
                          INTERPROCEDURAL_OPTIMIZATION OFF)
    target_include_directories(${target} PRIVATE ${VELK_KIT_INCLUDE_DIR}
                               ${VELK_KIT_INCLUDE_DIR}/velk)
    # C frames are unwound by a failure raised beneath them.
    target_compile_options(${target} PRIVATE ${VELK_KIT_COMPILE_OPTIONS}
                           -ffile-prefix-map=${CMAKE_CURRENT_SOURCE_DIR}/=
                           $<$<COMPILE_LANGUAGE:C>:-fexceptions>)
    # entry_point and help, asked for, come from the kit's frame unless the
    # module's own code defines them.
    target_link_options(${target} PRIVATE -Wl,--version-script=${VELK_EXPORTS_MAP}
                        -Wl,--undefined=${VELK_BOUNDARY_kEntryPoint}
                        -Wl,--undefined=${VELK_BOUNDARY_kHelp})
    target_link_libraries(${target} PRIVATE velk_kit_${variant})
    if(variant STREQUAL "unmetered")
      velk_instrument(${target} UNMETERED)
    else()
      velk_instrument(${target})
    endif()
  endwhile()
endfunction()
