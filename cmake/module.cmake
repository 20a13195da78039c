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
  # The test code itself builds about a third faster with less optimisation, and nothing in it is
  # timed; the code under test keeps its flags.
  target_compile_options(${T_NAME} PRIVATE -O1)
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

