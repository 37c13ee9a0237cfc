# The version of Debian's googletest source package.
set(PACKAGE_VERSION 0)
file(STRINGS /usr/src/googletest/CMakeLists.txt velk_gtest_version_line
     REGEX "GOOGLETEST_VERSION [0-9.]+")
if(velk_gtest_version_line MATCHES "GOOGLETEST_VERSION ([0-9.]+)")
  set(PACKAGE_VERSION ${CMAKE_MATCH_1})
endif()
if(PACKAGE_VERSION VERSION_LESS PACKAGE_FIND_VERSION)
  set(PACKAGE_VERSION_COMPATIBLE FALSE)
else()
  set(PACKAGE_VERSION_COMPATIBLE TRUE)
endif()
