# libFuzzer targets. The main build is g++, so clang++ compiles the fuzzed sources beside it,
# one object per source so that the compile runs in parallel with the rest of the build;
# without clang++ and its fuzzer runtime the smoke test is skipped.
#   quorvalen_fuzz_target(NAME x SOURCES ... [HEADERS ...] [LINK ...] SEEDS folder... [MAX_LEN n])
# builds <NAME>_fuzzer beside the calling folder's build and adds the CTest <TEST> that runs
# 20,000 inputs, starting from the build folder's corpus and the seed folders.
find_program(QUORVALEN_CLANGXX NAMES clang++ clang++-16 clang++-15 clang++-14)
if(QUORVALEN_CLANGXX AND NOT DEFINED QUORVALEN_CLANG_FUZZER_WORKS)
  # clang++ without its fuzzer runtime counts as no clang++.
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

function(quorvalen_fuzz_target)
  cmake_parse_arguments(F "" "NAME;TEST;MAX_LEN" "SOURCES;HEADERS;LINK;SEEDS" ${ARGN})
  if(NOT F_MAX_LEN)
    set(F_MAX_LEN 4096)
  endif()
  if(NOT (QUORVALEN_CLANGXX AND QUORVALEN_CLANG_FUZZER_WORKS))
    add_test(NAME ${F_TEST} COMMAND sh -c "echo 'no clang++ with libFuzzer: fuzz target skipped'; exit 77")
    set_tests_properties(${F_TEST} PROPERTIES SKIP_RETURN_CODE 77)
    return()
  endif()
  set(binary "${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}_fuzzer")
  set(flags -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -ffp-contract=off)
  set(objects_dir "${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}_objects")
  file(MAKE_DIRECTORY "${objects_dir}")
  set(objects)
  foreach(source IN LISTS F_SOURCES)
    get_filename_component(stem "${source}" NAME_WE)
    get_filename_component(folder "${source}" DIRECTORY)
    get_filename_component(folder "${folder}" NAME)
    set(object "${objects_dir}/${folder}_${stem}.o")
    add_custom_command(
      OUTPUT "${object}"
      COMMAND "${QUORVALEN_CLANGXX}" ${flags} "-I${PROJECT_SOURCE_DIR}/src" -c "${source}" -o "${object}"
      DEPENDS "${source}" ${F_HEADERS}
      COMMENT "Compiling ${folder}/${stem} for the ${F_NAME} fuzz target with clang++"
      VERBATIM)
    list(APPEND objects "${object}")
  endforeach()
  add_custom_command(
    OUTPUT "${binary}"
    COMMAND "${QUORVALEN_CLANGXX}" ${flags} ${objects} ${F_LINK} -o "${binary}"
    DEPENDS ${objects}
    COMMENT "Linking the ${F_NAME} fuzz target"
    VERBATIM)
  add_custom_target(${F_NAME}_fuzz ALL DEPENDS "${binary}")
  # New inputs go to the build folder's corpus; the seed folders only start it.
  set(corpus "${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}_corpus")
  file(MAKE_DIRECTORY "${corpus}")
  add_test(NAME ${F_TEST}
           COMMAND "${binary}" -runs=20000 -max_len=${F_MAX_LEN}
                   "-artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/" "${corpus}" ${F_SEEDS})
  set_tests_properties(${F_TEST} PROPERTIES TIMEOUT 300)
endfunction()
