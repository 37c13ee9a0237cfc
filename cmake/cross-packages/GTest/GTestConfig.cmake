# GoogleTest for a cross build: Debian ships no GoogleTest library for the
# target, so find_package(GTest) builds it for the target from the source of
# Debian's googletest package (/usr/src/googletest) and provides the targets
# GTest::gtest and GTest::gtest_main, as an installed GoogleTest would.
set(VELK_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest source tree")
if(NOT TARGET gtest)
  if(NOT EXISTS ${VELK_GOOGLETEST_SOURCE}/CMakeLists.txt)
    set(GTest_FOUND FALSE)
    set(GTest_NOT_FOUND_MESSAGE "no GoogleTest source at ${VELK_GOOGLETEST_SOURCE} (Debian package googletest)")
    return()
  endif()
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${VELK_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
# GoogleTest's own build names them too (since 1.11).
if(NOT TARGET GTest::gtest)
  add_library(GTest::gtest ALIAS gtest)
  add_library(GTest::gtest_main ALIAS gtest_main)
endif()
