# The boundary names for the build, read from include/velk/boundary_names.h so
# that the header stays their one home: VELK_BOUNDARY_<kName> holds each
# symbol name, VELK_MODULE_EXPORTS the list of the module's exports, and
# VELK_EXPORTS_MAP the path of the version script written from that list.
set(VELK_BOUNDARY_NAMES_HEADER ${CMAKE_CURRENT_LIST_DIR}/../include/velk/boundary_names.h)
cmake_path(NORMAL_PATH VELK_BOUNDARY_NAMES_HEADER)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VELK_BOUNDARY_NAMES_HEADER})
file(READ ${VELK_BOUNDARY_NAMES_HEADER} velk_boundary_text)

string(REGEX MATCHALL "inline constexpr char k[A-Za-z]+\\[\\] = \"[A-Za-z_][A-Za-z0-9_]*\";"
       velk_boundary_lines "${velk_boundary_text}")
foreach(line IN LISTS velk_boundary_lines)
  string(REGEX MATCH "(k[A-Za-z]+)\\[\\] = \"([^\"]*)\"" _ "${line}")
  set(VELK_BOUNDARY_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
endforeach()

if(NOT velk_boundary_text MATCHES "kModuleExports\\[\\] = {([^}]*)}")
  message(FATAL_ERROR "${VELK_BOUNDARY_NAMES_HEADER} does not list kModuleExports")
endif()
string(REGEX MATCHALL "k[A-Za-z]+" velk_export_constants "${CMAKE_MATCH_1}")
set(VELK_MODULE_EXPORTS "")
foreach(constant IN LISTS velk_export_constants)
  if(NOT DEFINED VELK_BOUNDARY_${constant})
    message(FATAL_ERROR "kModuleExports names ${constant}, which has no symbol name")
  endif()
  list(APPEND VELK_MODULE_EXPORTS ${VELK_BOUNDARY_${constant}})
endforeach()

list(JOIN VELK_MODULE_EXPORTS ";\n    " velk_exports_text)
set(VELK_EXPORTS_MAP ${CMAKE_BINARY_DIR}/velk_exports.map)
file(CONFIGURE OUTPUT ${VELK_EXPORTS_MAP}
     CONTENT "{\n  global:\n    ${velk_exports_text};\n  local:\n    *;\n};\n" @ONLY)
