# Shared target helpers: one warnings target, one module function, one test function.

add_library(qv_warnings INTERFACE)
target_compile_options(qv_warnings INTERFACE -Wall -Wextra -Wpedantic)
if(QUORVANE_WERROR)
  target_compile_options(qv_warnings INTERFACE -Werror)
endif()
if(QUORVANE_FUZZ)
  # The fuzz targets run whole Worlds, physics and the audio mixer included: all of it a little
  # optimised, or the frame loop takes the fuzzer's time.
  add_compile_options(-O1 -g)
endif()
if(QUORVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# qv_module(<target> SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# A static library whose headers are included by repository-root paths ("engine/core/World.hpp").
function(qv_module target)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE qv_warnings ${ARG_PRIVATE_DEPS})
endfunction()

# qv_test(<target> LABEL unit|integration|e2e SOURCES ... DEPS ...)
function(qv_test target)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE qv_warnings ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_test(NAME ${target} COMMAND ${target} --gtest_brief=1)
  set_tests_properties(${target} PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QUORVANE_BIN_DIR=${CMAKE_BINARY_DIR}/bin;QUORVANE_SOURCE_DIR=${PROJECT_SOURCE_DIR};QUORVANE_BUILD_DIR=${CMAKE_BINARY_DIR}")
endfunction()
