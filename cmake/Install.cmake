# `cmake --install` puts the public headers, the two libraries, a versioned package config with
# the discovery function, and pkg-config files in place.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/runner/include/runner
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS runner runner_main EXPORT runnerTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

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

# GCC's own libbacktrace (file and line in backtraces) is found by the compiler driver itself.
set(RUNNER_PC_EXTRA_LIBS "")
# Relative to the .pc file, so the installed tree can be moved or installed with --prefix.
file(RELATIVE_PATH RUNNER_PC_RELATIVE_PREFIX "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
if(RUNNER_LIBBACKTRACE)
  set(RUNNER_PC_EXTRA_LIBS "-lbacktrace")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/runner.pc.in ${PROJECT_BINARY_DIR}/runner.pc @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/runner-main.pc.in ${PROJECT_BINARY_DIR}/runner-main.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/runner.pc ${PROJECT_BINARY_DIR}/runner-main.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
