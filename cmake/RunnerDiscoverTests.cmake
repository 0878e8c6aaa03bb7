# runner_discover_tests(<target> [TEST_PREFIX <prefix>] [EXTRA_ARGS <args>...]
#                       [PROPERTIES <name> <value>...] [DISCOVERY_TIMEOUT <seconds>])
#
# After every build of <target>, lists its checks and registers each one as its own CTest test
# that runs `<target> --exact <name>`. Ignored checks are registered but disabled; every test gets
# the property SOURCE_LOCATION "<file>:<line>" of its declaration, and the tags of its
# declaration (runner::tags) as its LABELS, so that `ctest -L <tag>` runs the checks that have it.


function(runner_discover_tests target)
  cmake_parse_arguments(arg "" "TEST_PREFIX;DISCOVERY_TIMEOUT" "EXTRA_ARGS;PROPERTIES" ${ARGN})
  if(NOT arg_DISCOVERY_TIMEOUT)
    set(arg_DISCOVERY_TIMEOUT 60)
  endif()
  set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_runner_tests.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_runner_include.cmake")

  add_custom_command(TARGET ${target} POST_BUILD
    BYPRODUCTS "${ctest_file}"
    COMMAND "${CMAKE_COMMAND}"
      -D "EXECUTABLE=$<TARGET_FILE:${target}>"
      -D "OUTPUT=${ctest_file}"
      -D "TEST_PREFIX=${arg_TEST_PREFIX}"
      -D "EXTRA_ARGS=${arg_EXTRA_ARGS}"
      -D "PROPERTIES=${arg_PROPERTIES}"
      -D "TIMEOUT=${arg_DISCOVERY_TIMEOUT}"
      -P "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/RunnerDiscoverTestsScript.cmake"
    VERBATIM)

  # CTest reads the generated file when it runs, so new checks show up after a rebuild alone.
  file(WRITE "${include_file}"
    "if(EXISTS \"${ctest_file}\")\n  include(\"${ctest_file}\")\nelse()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
