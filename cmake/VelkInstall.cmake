# cmake --install: velk, the solver modules beside it (where velk looks for
# them), the host library with its headers, the boundary header, and a package
# config, so that another CMake project writes find_package(velk) and links
#   velk::host      the host library: load a module, read challenges, solve
#                   (its link options export the allocation entry points from
#                   the executable, as a host must)
#   velk::boundary  the C boundary header alone, for a host of its own
# and finds the installed velk and modules as velk::velk, velk::sat_maximize
# and velk::sat_maximize_unmetered.
include(CMakePackageConfigHelpers)

set(VELK_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/velk)

set_target_properties(velk_boundary PROPERTIES EXPORT_NAME boundary)
set_target_properties(velk_host PROPERTIES EXPORT_NAME host)
set_target_properties(velk_host_core PROPERTIES EXPORT_NAME host_core)
set_target_properties(velk_search_parameters PROPERTIES EXPORT_NAME search_parameters)
set_target_properties(velk_support_host PROPERTIES EXPORT_NAME support)
set_target_properties(velk_challenges_host PROPERTIES EXPORT_NAME challenges)

install(TARGETS velk EXPORT velk_targets RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS sat_maximize sat_maximize_unmetered EXPORT velk_targets
        LIBRARY DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS velk_boundary velk_host velk_host_core velk_host_formats velk_host_supervise
                velk_host_run velk_host_external velk_host_campaigns velk_search_parameters
                velk_support_host velk_challenges_host
        EXPORT velk_targets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})

install(DIRECTORY include/velk DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
foreach(folder host/formats host/supervise host/run host/external host/campaigns challenges support)
  install(DIRECTORY ${folder}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/velk/${folder}
          FILES_MATCHING PATTERN "*.h")
endforeach()

install(EXPORT velk_targets NAMESPACE velk:: FILE velkTargets.cmake
        DESTINATION ${VELK_INSTALL_CMAKEDIR})
configure_package_config_file(cmake/velkConfig.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/velkConfig.cmake
                              INSTALL_DESTINATION ${VELK_INSTALL_CMAKEDIR})
# 0.x: a new minor version may change the interface.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/velkConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/velkConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/velkConfigVersion.cmake
        DESTINATION ${VELK_INSTALL_CMAKEDIR})
