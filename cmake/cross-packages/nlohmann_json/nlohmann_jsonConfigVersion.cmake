# The version of the build machine's nlohmann-json package.
set(velk_real_version_file /usr/share/cmake/nlohmann_json/nlohmann_jsonConfigVersion.cmake)
if(EXISTS ${velk_real_version_file})
  include(${velk_real_version_file})
else()
  set(PACKAGE_VERSION_UNSUITABLE TRUE)
endif()
