# Instrumented trees for `make sanitize` (scripts/sanitize.sh): QUORVALEN_SANITIZER=address
# adds AddressSanitizer and UndefinedBehaviorSanitizer, float-to-integer overflow included,
# and every finding ends the process; QUORVALEN_SANITIZER=thread adds ThreadSanitizer.
# Empty (the default) builds without instrumentation.
set(QUORVALEN_SANITIZER "" CACHE STRING "address, thread, or empty for no sanitizer")
set_property(CACHE QUORVALEN_SANITIZER PROPERTY STRINGS "" address thread)

if(QUORVALEN_SANITIZER STREQUAL "address")
  set(sanitizer_flags -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all)
elseif(QUORVALEN_SANITIZER STREQUAL "thread")
  set(sanitizer_flags -fsanitize=thread)
elseif(NOT QUORVALEN_SANITIZER STREQUAL "")
  message(FATAL_ERROR "QUORVALEN_SANITIZER is '${QUORVALEN_SANITIZER}'; use address, thread or leave it empty")
endif()

# The time limit of a test (see cmake/module.cmake).
set(QUORVALEN_TEST_TIMEOUT 300)
if(QUORVALEN_SANITIZER)
  # Instrumented code runs several times slower, ThreadSanitizer's up to twenty times on the
  # physics loops: each test gets four times as long.
  set(QUORVALEN_TEST_TIMEOUT 1200)
  # Frame pointers keep the reports' stacks whole through the optimised code.
  add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:${sanitizer_flags};-fno-omit-frame-pointer>")
  add_link_options(${sanitizer_flags})
endif()

if(QUORVALEN_SANITIZER STREQUAL "address")
  # Every program of this tree keeps the software Vulkan driver loaded (see the source).
  add_library(qv_keep_vulkan_driver OBJECT "${PROJECT_SOURCE_DIR}/sanitize/keep_vulkan_driver.cpp")
  link_libraries("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:qv_keep_vulkan_driver>")
endif()
