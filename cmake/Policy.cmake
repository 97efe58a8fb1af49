# One place for compile policy: every target links kalvex_policy.
add_library(kalvex_policy INTERFACE)
target_compile_features(kalvex_policy INTERFACE cxx_std_20)
target_compile_options(kalvex_policy INTERFACE -Wall -Wextra $<$<BOOL:${KALVEX_WERROR}>:-Werror>)
target_compile_definitions(kalvex_policy INTERFACE
  QT_NO_KEYWORDS
  KALVEX_VERSION="${PROJECT_VERSION}")
if(KALVEX_SANITIZE)
  # Undefined behaviour stops the test that meets it, as a memory error does.
  set(kalvex_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_compile_options(kalvex_policy INTERFACE ${kalvex_sanitizers})
  target_link_options(kalvex_policy INTERFACE ${kalvex_sanitizers})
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
endfunction()
