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
function(quorvalen_unit_tests)
  cmake_parse_arguments(T "SHARES_RUNS_FOLDER" "NAME" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
  if(NOT sources)
    return()  # a test folder that has no tests yet
  endif()
  add_executable(${T_NAME} ${sources})
  target_link_libraries(${T_NAME} PRIVATE ${T_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${T_NAME} PRIVATE "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}/tests")
  target_compile_definitions(${T_NAME} PRIVATE
    QUORVALEN_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    QUORVALEN_BINARY="$<TARGET_FILE:quorvalen>")
  set(properties TIMEOUT 300)
  if(T_SHARES_RUNS_FOLDER)
    list(APPEND properties RESOURCE_LOCK runs_beside_the_programs)
  endif()
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()
include(GoogleTest)

# A libFuzzer target built with clang++ beside the g++ build, and its CTest smoke run over a
# seed folder. Without clang++ and its fuzzer runtime the smoke test is skipped.
# quorvalen_fuzz_target(NAME x TEST Name.Smoke SOURCES ... HEADERS ... LINK ... RUNS n MAX_LEN n SEEDS dir)
function(quorvalen_fuzz_target)
  cmake_parse_arguments(F "" "NAME;TEST;RUNS;MAX_LEN;SEEDS" "SOURCES;HEADERS;LINK" ${ARGN})
  find_program(QUORVALEN_CLANGXX NAMES clang++ clang++-16 clang++-15 clang++-14)
  if(QUORVALEN_CLANGXX AND NOT DEFINED QUORVALEN_CLANG_FUZZER_WORKS)
    set(probe "${CMAKE_BINARY_DIR}/fuzzer_probe.cpp")
    file(WRITE "${probe}" "#include <cstddef>\n#include <cstdint>\nextern \"C\" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }\n")
    execute_process(COMMAND "${QUORVALEN_CLANGXX}" -fsanitize=fuzzer,address,undefined "${probe}" -o "${probe}.bin"
                    RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
    if(probe_result EQUAL 0)
      set(QUORVALEN_CLANG_FUZZER_WORKS ON CACHE INTERNAL "")
    else()
      set(QUORVALEN_CLANG_FUZZER_WORKS OFF CACHE INTERNAL "")
    endif()
  endif()
  if(NOT (QUORVALEN_CLANGXX AND QUORVALEN_CLANG_FUZZER_WORKS))
    add_test(NAME ${F_TEST} COMMAND sh -c "echo 'no clang++ with libFuzzer: fuzz target skipped'; exit 77")
    set_tests_properties(${F_TEST} PROPERTIES SKIP_RETURN_CODE 77)
    return()
  endif()
  set(binary "${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}er")
  set(flags -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  set(objects)
  # One object per source, so the compile runs in parallel with the rest of the build.
  foreach(source IN LISTS F_SOURCES)
    get_filename_component(stem "${source}" NAME_WE)
    get_filename_component(folder "${source}" DIRECTORY)
    get_filename_component(folder "${folder}" NAME)
    set(object "${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}_objects/${folder}_${stem}.o")
    add_custom_command(
      OUTPUT "${object}"
      COMMAND "${QUORVALEN_CLANGXX}" ${flags} "-I${PROJECT_SOURCE_DIR}/src" -c "${source}" -o "${object}"
      DEPENDS "${source}" ${F_HEADERS}
      COMMENT "Compiling ${folder}/${stem} for ${F_NAME} with clang++"
      VERBATIM)
    list(APPEND objects "${object}")
  endforeach()
  add_custom_command(
    OUTPUT "${binary}"
    COMMAND "${QUORVALEN_CLANGXX}" ${flags} ${objects} ${F_LINK} -o "${binary}"
    DEPENDS ${objects}
    COMMENT "Linking ${F_NAME}"
    VERBATIM)
  file(MAKE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}_objects" "${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}_corpus")
  add_custom_target(${F_NAME} ALL DEPENDS "${binary}")
  # New inputs go to the build folder's corpus; the seed folder only seeds it.
  add_test(NAME ${F_TEST}
           COMMAND "${binary}" -runs=${F_RUNS} -max_len=${F_MAX_LEN}
                   "-artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/"
                   "${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}_corpus" "${F_SEEDS}")
  set_tests_properties(${F_TEST} PROPERTIES TIMEOUT 300)
endfunction()
