# Helpers that keep every folder's CMakeLists short and alike.

# Precompiled headers (clang only; g++ builds parse every header as before).
# The standard-library headers nearly every unit includes, and for test
# programs the test framework as well, are parsed once per build instead of
# once per unit: with clang that halves the compile time of a typical library
# or test unit. Each set is compiled once, by a small target of its own, and
# reused by every library or test program: they all compile with the same
# flags, and clang accepts the few targets' own extra definitions on top.
option(TL_PCH "Precompile the common standard-library and test-framework headers (clang)" ON)
set(TL_USE_PCH OFF)
if(TL_PCH AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(TL_USE_PCH ON)
endif()
set(TL_PCH_STD_HEADERS
  <algorithm> <atomic> <chrono> <condition_variable> <cstdint> <functional> <map> <memory>
  <mutex> <optional> <set> <string> <thread> <unordered_map> <vector>)
set(TL_PCH_TEST_HEADERS <gtest/gtest.h> ${TL_PCH_STD_HEADERS} <filesystem> <fstream> <future> <sstream>)

# tl_pch_owner(<target> <headers>...): the target that compiles one header set.
function(tl_pch_owner name)
  set(src "${PROJECT_BINARY_DIR}/pch/${name}.cpp")
  file(CONFIGURE OUTPUT "${src}" CONTENT "// Compiles the ${name} precompiled header only.\n")
  add_library(${name} OBJECT "${src}")
  target_precompile_headers(${name} PRIVATE ${ARGN})
  # No timestamps in the header file, so ccache can reuse it and what uses it.
  target_compile_options(${name} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
endfunction()

if(TL_USE_PCH)
  tl_pch_owner(tl_pch_std ${TL_PCH_STD_HEADERS})
  if(TL_BUILD_TESTS)
    find_package(GTest REQUIRED)
    tl_pch_owner(tl_pch_test ${TL_PCH_TEST_HEADERS})
    target_link_libraries(tl_pch_test PRIVATE GTest::gtest)
  endif()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/UnityBuild.cmake)

# tl_library(<target> [DEPS <targets/libs>...] [PRIVATE_DEPS ...])
# One library from the .cpp files of the calling folder (not its subfolders).
# Headers are included from the repository root: "engine/store/VQDatabase.h".
function(tl_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;SOURCES" ${ARGN})
  if(ARG_SOURCES)
    set(srcs ${ARG_SOURCES})
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT srcs)
    # A folder whose first sources are still being written: header-only for now.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  if(TL_USE_PCH)
    target_precompile_headers(${name} REUSE_FROM tl_pch_std)
  endif()
  tl_unity(${name})
endfunction()

# The longest one test suite (all its cases in one process) may run, in
# seconds, unless its program names its own (TIMEOUT); under ThreadSanitizer
# as many times longer as the tests' own limits (tests/support/Timeouts.h,
# kBuildSlowdown).
if(CMAKE_BUILD_TYPE STREQUAL "Tsan")
  set(TL_TEST_SLOWDOWN 4)
else()
  set(TL_TEST_SLOWDOWN 1)
endif()
set(TL_TEST_SUITE_SECONDS 300)

# tl_test(<target> [SOURCES ...] DEPS ... [TIMEOUT seconds])
# A GoogleTest program from the calling folder's .cpp files (or SOURCES);
# each of its test suites becomes one CTest test (see TestSuites.cmake), so
# ctest -j spreads the suites out and a process start is paid per suite.
function(tl_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "DEPS;SOURCES" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT ${TL_TEST_SUITE_SECONDS})
  endif()
  math(EXPR timeout "${ARG_TIMEOUT} * ${TL_TEST_SLOWDOWN}")
  if(ARG_SOURCES)
    set(srcs ${ARG_SOURCES})
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT srcs)
    message(STATUS "${name}: no test sources yet")
    return()
  endif()
  add_executable(${name} ${srcs})
  find_package(GTest REQUIRED)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} test_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  if(TL_USE_PCH)
    target_precompile_headers(${name} REUSE_FROM tl_pch_test)
  endif()
  tl_unity(${name})
  # After each link the program lists its suites into a file that CTest reads.
  set(suites "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake")
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D TL_TEST_TARGET=${name} -D TL_TEST_BINARY=$<TARGET_FILE:${name}>
            -D TL_TEST_WORKDIR=${CMAKE_CURRENT_BINARY_DIR} -D TL_TEST_TIMEOUT=${timeout}
            -D TL_TEST_OUTPUT=${suites} -D TL_TEST_COSTS=${PROJECT_SOURCE_DIR}/cmake/TestCosts.txt
            -P ${PROJECT_SOURCE_DIR}/cmake/TestSuites.cmake
    VERBATIM)
  set(include "${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake")
  file(WRITE "${include}"
       "if(EXISTS \"${suites}\")\n  include(\"${suites}\")\n"
       "else()\n  add_test(${name}.NOT_BUILT ${name}.NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include}")
endfunction()

# tl_add_subdirs(): adds every direct subfolder of the calling folder that has
# a CMakeLists.txt, so areas (peers, benchmarks, fuzz targets, tools) can grow
# without editing a shared list.
function(tl_add_subdirs)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# tl_benchmark(<target> SOURCES ... DEPS ...): one Google Benchmark program.
function(tl_benchmark name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
endfunction()

# How long each fuzz target's test runs over its corpus, in seconds: long
# enough to replay the seeds and try some thousands of their mutations, short
# enough that the targets add about a minute of one core to the tests.
set(TL_FUZZ_TEST_SECONDS 5)

# tl_fuzzer(<target> SOURCES ... DEPS ...): one libFuzzer target (clang only).
# In the test tree it is also the test fuzz.<target>: it starts from the
# files of the folder's corpus (kept in memory, so the sources stay as they
# are), runs TL_FUZZ_TEST_SECONDS and fails on any fault it finds, leaving
# the input in the build folder.
function(tl_fuzzer name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  if(NOT TL_FUZZ_TESTS)
    return()
  endif()
  file(GLOB seeds CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/*)
  list(JOIN seeds "," seed_list)
  add_test(NAME fuzz.${name}
           COMMAND ${name} -max_total_time=${TL_FUZZ_TEST_SECONDS} -seed_inputs=${seed_list}
                   -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/${name}-
           WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT ${TL_TEST_SUITE_SECONDS})
endfunction()
