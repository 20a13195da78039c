# One static library per source folder: quorvalen_module(NAME qv_x DEPS ...) globs the
# folder's .cpp files, so adding a file needs no CMake edit.
function(quorvalen_module)
  cmake_parse_arguments(M "" "NAME" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  foreach(ex IN LISTS M_EXCLUDE)
    list(REMOVE_ITEM sources "${CMAKE_CURRENT_SOURCE_DIR}/${ex}")
  endforeach()
  if(sources)
    add_library(${M_NAME} STATIC ${sources})
    set(scope PUBLIC)
  else()
    add_library(${M_NAME} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${M_NAME} ${scope} "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${M_NAME} ${scope} ${M_DEPS} Threads::Threads)
endfunction()

# Reading the GoogleTest header is most of a small test file's compile: it is precompiled once,
# in a program of its own built with the test programs' flags, and every test program reuses it.
# GCC takes a precompiled header only when both sides were built alike (-O level, -fPIE), so the
# test programs' options and compiler launcher are set here once for both.
# The test code itself builds about a third faster with less optimisation, and nothing in it is
# timed; the code under test keeps its flags.
set(QUORVALEN_TEST_COMPILE_OPTIONS -O1)
# ccache caches a compile that reads a precompiled header only when told to take the header's
# macros and time stamps as they are; the header's bytes still key its cache entries.
set(QUORVALEN_TEST_LAUNCHER ${CMAKE_CXX_COMPILER_LAUNCHER})
if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  set(QUORVALEN_TEST_LAUNCHER
      ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()
function(quorvalen_test_compile_settings target)
  target_compile_options(${target} PRIVATE ${QUORVALEN_TEST_COMPILE_OPTIONS})
  set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER "${QUORVALEN_TEST_LAUNCHER}")
endfunction()

file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/test_header_host.cpp" CONTENT "int main() { return 0; }\n")
add_executable(qv_test_header_host EXCLUDE_FROM_ALL "${CMAKE_BINARY_DIR}/test_header_host.cpp")
target_link_libraries(qv_test_header_host PRIVATE GTest::gtest)
quorvalen_test_compile_settings(qv_test_header_host)
target_precompile_headers(qv_test_header_host PRIVATE <gtest/gtest.h>)

# One GoogleTest executable per test folder; every test case becomes a CTest test.
# SHARES_RUNS_FOLDER: the tests use runs/ beside the programs in the build folder, which every
# such test program shares, so CTest never runs two of them at once.
# PROCESSORS n: each test keeps n processors busy, which CTest counts against its -j.
# TIMEOUT s: the seconds a test may take, when it needs more than QUORVALEN_TEST_TIMEOUT.
function(quorvalen_unit_tests)
  cmake_parse_arguments(T "SHARES_RUNS_FOLDER" "NAME;PROCESSORS;TIMEOUT" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
  if(NOT sources)
    return()  # a test folder that has no tests yet
  endif()
  add_executable(${T_NAME} ${sources})
  target_link_libraries(${T_NAME} PRIVATE ${T_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${T_NAME} PRIVATE "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}/tests")
  quorvalen_test_compile_settings(${T_NAME})
  target_precompile_headers(${T_NAME} REUSE_FROM qv_test_header_host)
  # How many times longer than usual a test may take in this tree (4 in the sanitizer trees):
  # a test's own long waits grow by it as its time limit does.
  math(EXPR time_factor "${QUORVALEN_TEST_TIMEOUT} / 300")
  target_compile_definitions(${T_NAME} PRIVATE
    QUORVALEN_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    QUORVALEN_BINARY="$<TARGET_FILE:quorvalen>"
    QUORVALEN_TEST_TIME_FACTOR=${time_factor})
  set(timeout ${QUORVALEN_TEST_TIMEOUT})
  if(T_TIMEOUT)
    # A longer limit grows in the sanitizer trees as the default one does.
    math(EXPR timeout "${T_TIMEOUT} * ${QUORVALEN_TEST_TIMEOUT} / 300")
  endif()
  set(properties TIMEOUT ${timeout})
  if(T_SHARES_RUNS_FOLDER)
    list(APPEND properties RESOURCE_LOCK runs_beside_the_programs)
  endif()
  if(T_PROCESSORS)
    list(APPEND properties PROCESSORS ${T_PROCESSORS})
  endif()
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()
include(GoogleTest)

