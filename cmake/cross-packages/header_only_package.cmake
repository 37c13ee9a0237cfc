# Imports a header-only package of the build machine for a cross build without
# putting the build machine's /usr/include on the target's header search: the
# package's own header folders are linked into a folder of the build tree,
# and an interface target adds only that folder.
#   velk_cross_header_package(TARGET <name> HEADERS <folder under /usr/include>...)
function(velk_cross_header_package)
  cmake_parse_arguments(arg "" "TARGET" "HEADERS" ${ARGN})
  if(TARGET ${arg_TARGET})
    return()
  endif()
  set(staging ${CMAKE_BINARY_DIR}/cross-include/${arg_TARGET})
  string(REPLACE "::" "_" staging "${staging}")
  file(MAKE_DIRECTORY ${staging})
  foreach(folder IN LISTS arg_HEADERS)
    if(NOT IS_DIRECTORY /usr/include/${folder})
      message(FATAL_ERROR "${arg_TARGET}: /usr/include/${folder} is missing on the build machine")
    endif()
    file(CREATE_LINK /usr/include/${folder} ${staging}/${folder} SYMBOLIC)
  endforeach()
  add_library(${arg_TARGET} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${arg_TARGET} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${staging})
endfunction()
