# The solver module's sources are listed where it is built
# (velk-binary/CMakeLists.txt), from the lists that the folders contributing
# to it keep in their module_sources.cmake; velk-binary builds it twice: once
# metered (sat_maximize.so) and once counting memory alone
# (sat_maximize_unmetered.so).

# Every module translation unit is compiled optimised whatever the build type:
# the shipped level is the one whose fuel counts. It is chosen here and only
# here, and comes last on each module compile line, after the build type's
# own flags, so it is the level that applies. -O2 and -O3 measured side by
# side on the search (5,000 variables, 4,267 permille, metered and
# unmetered): the same speed within the machine's noise and the same fuel to
# within 0.001 %; -O2 keeps the smaller code.
set(VELK_MODULE_OPTIMIZATION -O2)
set(VELK_MODULE_COMPILE_OPTIONS ${VELK_MODULE_OPTIMIZATION} -fvisibility=hidden
    -fvisibility-inlines-hidden)

# Compiles every source of TARGET as module code (the options above); the
# metering plugin instruments the sources. UNMETERED builds a twin for
# comparisons: the plugin adds only the memory counters' updates at the
# allocation calls, so the twin charges no fuel and keeps no signature but
# reports the metered build's memory figures. Call it in the folder that
# defines TARGET, after its sources are added.
#   velk_meter_sources(<target> [UNMETERED])
function(velk_meter_sources target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "UNMETERED" "" "")
  target_compile_options(${target} PRIVATE ${VELK_MODULE_COMPILE_OPTIONS}
                         -fpass-plugin=${VELK_METERING_PLUGIN_FILE})
  if(arg_UNMETERED)
    # Loaded early too, so that clang knows the plugin's option when it reads -mllvm.
    target_compile_options(${target} PRIVATE
                           "SHELL:-Xclang -load -Xclang ${VELK_METERING_PLUGIN_FILE}"
                           "SHELL:-mllvm -velk-memory-only")
  endif()
  if(TARGET velk_metering_plugin)
    add_dependencies(${target} velk_metering_plugin)
  endif()
  # The objects need the plugin file itself before they compile, and a changed
  # plugin instruments them again.
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources EXCLUDE REGEX "^\\$<")
  set_property(SOURCE ${sources} APPEND PROPERTY OBJECT_DEPENDS ${VELK_METERING_PLUGIN_FILE})
endfunction()

# A module: its sources metered (velk_meter_sources) and the metering
# runtime linked in, compiled without instrumentation.
#   velk_instrument(<target> [UNMETERED])
function(velk_instrument target)
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:velk_metering_runtime>)
  velk_meter_sources(${target} ${ARGN})
endfunction()
