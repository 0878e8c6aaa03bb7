# `cmake --install` puts the public headers, the two libraries, a versioned package config with
# the discovery function, and pkg-config files in place.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS runner runner_main EXPORT runnerTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(RUNNER_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/runner)
install(EXPORT runnerTargets NAMESPACE runner:: DESTINATION ${RUNNER_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/runnerConfig.cmake.in
  ${PROJECT_BINARY_DIR}/runnerConfig.cmake INSTALL_DESTINATION ${RUNNER_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/runnerConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/runnerConfig.cmake
  ${PROJECT_BINARY_DIR}/runnerConfigVersion.cmake
  ${PROJECT_SOURCE_DIR}/cmake/RunnerDiscoverTests.cmake
  ${PROJECT_SOURCE_DIR}/cmake/RunnerDiscoverTestsScript.cmake
  DESTINATION ${RUNNER_CMAKE_DIR})

# Relative to the .pc file, so the installed tree can be moved or installed with --prefix.
file(RELATIVE_PATH RUNNER_PC_RELATIVE_PREFIX "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
configure_file(${PROJECT_SOURCE_DIR}/cmake/runner.pc.in ${PROJECT_BINARY_DIR}/runner.pc @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/runner-main.pc.in ${PROJECT_BINARY_DIR}/runner-main.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/runner.pc ${PROJECT_BINARY_DIR}/runner-main.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
