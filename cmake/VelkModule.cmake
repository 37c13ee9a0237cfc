# Sources compiled into the solver module are collected from every folder
# with velk_module_sources() and built twice by velk-binary: once metered
# (sat_maximize.so) and once without instrumentation (sat_maximize_unmetered.so).
define_property(GLOBAL PROPERTY VELK_MODULE_SOURCES
  BRIEF_DOCS "Sources of the solver module" FULL_DOCS "Sources of the solver module")

function(velk_module_sources)
  foreach(source IN LISTS ARGN)
    get_filename_component(path ${source} ABSOLUTE)
    set_property(GLOBAL APPEND PROPERTY VELK_MODULE_SOURCES ${path})
  endforeach()
endfunction()

# Every module translation unit is compiled optimised whatever the build type:
# the shipped level is the one whose fuel counts.
set(VELK_MODULE_COMPILE_OPTIONS -O2 -fvisibility=hidden -fvisibility-inlines-hidden)
