# One place for compile policy: every target links kalvex_policy.
add_library(kalvex_policy INTERFACE)
target_compile_features(kalvex_policy INTERFACE cxx_std_20)
target_compile_options(kalvex_policy INTERFACE -Wall -Wextra $<$<BOOL:${KALVEX_WERROR}>:-Werror>)
target_compile_definitions(kalvex_policy INTERFACE
  QT_NO_KEYWORDS
  KALVEX_VERSION="${PROJECT_VERSION}")
# With the sanitizers' instrumentation GCC 12 reports moves of a null Value
# (std::variant's move) as maybe-uninitialized; the same code is clean without it.
set(kalvex_gcc_instrumented_warnings $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
if(KALVEX_SANITIZE)
  # Undefined behaviour stops the test that meets it, as a memory error does.
  set(kalvex_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_compile_options(kalvex_policy INTERFACE ${kalvex_sanitizers} ${kalvex_gcc_instrumented_warnings})
  target_link_options(kalvex_policy INTERFACE ${kalvex_sanitizers})
endif()
if(KALVEX_TSAN)
  # Qt is not built with it: its locks and queued calls are unseen, and make
  # tsan runs with ignore_noninstrumented_modules=1.
  set(kalvex_tsan -fsanitize=thread -fno-omit-frame-pointer)
  target_compile_options(kalvex_policy INTERFACE ${kalvex_tsan} ${kalvex_gcc_instrumented_warnings})
  target_link_options(kalvex_policy INTERFACE ${kalvex_tsan})
endif()
if(KALVEX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "The fuzz build needs clang (CMAKE_CXX_COMPILER=clang++)")
  endif()
  # Every library the fuzzers link is compiled for their coverage and for
  # AddressSanitizer; only the fuzz entries link libFuzzer's main.
  set(kalvex_fuzz_instrumentation -fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer)
  target_compile_options(kalvex_policy INTERFACE ${kalvex_fuzz_instrumentation})
  target_link_options(kalvex_policy INTERFACE ${kalvex_fuzz_instrumentation})
endif()
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)

# A test program per folder, run by CTest under the offscreen platform.
function(kalvex_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE kalvex_policy ${T_LIBS} GTest::gtest GTest::gmock)
  include(GoogleTest)
  set(props ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  gtest_discover_tests(${name} PROPERTIES ${props} DISCOVERY_TIMEOUT 60)
  # And once whole, in one process: a test that leaves something running or
  # changed fails only the tests after it, which their own processes hide.
  add_test(NAME ${name}.whole COMMAND ${name})
  set_tests_properties(${name}.whole PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "whole;${T_LABELS}")
endfunction()
