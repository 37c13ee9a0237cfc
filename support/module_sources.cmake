# The support code compiled into the solver module (velk-binary) and, unmetered,
# into velk_support_host. Included by both, so the list is read wherever it is
# needed, whatever order the folders are added in.
set(VELK_SUPPORT_MODULE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/failure.cpp
    ${CMAKE_CURRENT_LIST_DIR}/json/json_value.cpp
    ${CMAKE_CURRENT_LIST_DIR}/json/json_reader.cpp)
