# The version of the build machine's CLI11 package.
set(velk_real_version_file /usr/share/cmake/CLI11/CLI11ConfigVersion.cmake)
if(EXISTS ${velk_real_version_file})
  include(${velk_real_version_file})
else()
  set(PACKAGE_VERSION_UNSUITABLE TRUE)
endif()
