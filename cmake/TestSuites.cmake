# Run by CTest before the tests start (see tl_test): lists the test suites of
# one GoogleTest program and adds one CTest test per suite, so a program start
# is paid once per suite rather than once per test case. The suites of one
# program still run in parallel with each other and with other programs.
#
# Inputs: TL_TEST_TARGET (name prefix), TL_TEST_BINARY, TL_TEST_WORKDIR,
# TL_TEST_TIMEOUT (seconds per suite), TL_TEST_OUTPUT (the file to write),
# TL_TEST_COSTS (the table of the longest suites' costs, TestCosts.txt).

execute_process(COMMAND "${TL_TEST_BINARY}" --gtest_list_tests
                WORKING_DIRECTORY "${TL_TEST_WORKDIR}"
                OUTPUT_VARIABLE listing
                RESULT_VARIABLE status
                TIMEOUT 60)
# A sanitizer's report fails a suite even when a process the suite started
# (a page process) wrote it and the suite's own program passed: its first
# line, a sanitizer's fatal error of its own included.
set(sanitizer_report "ERROR: [A-Za-z]*Sanitizer|Sanitizer has encountered a fatal error|runtime error:|WARNING: ThreadSanitizer")
# The longest suites' costs: ctest -j starts the costliest first, so on a
# fresh tree (no timings of an earlier run yet) a long suite does not start
# last and run alone while the other cores are idle.
file(STRINGS "${TL_TEST_COSTS}" cost_lines REGEX "^[^#]")
foreach(cost_line IN LISTS cost_lines)
  if(cost_line MATCHES "^([^ ]+) +([0-9]+)$")
    set("cost_of_${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}")
  endif()
endforeach()
set(script "")
if(NOT status EQUAL 0)
  # A program that cannot list its tests is one failing test, not none.
  string(APPEND script "add_test(\"${TL_TEST_TARGET}.LISTING_FAILED\" \"${TL_TEST_BINARY}\" --gtest_list_tests)\n")
else()
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line IN LISTS lines)
    # Suite lines start at the margin and end with a dot (before an optional
    # "  # TypeParam = ..." comment); test lines are indented.
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      set(suite "${CMAKE_MATCH_1}")
      set(name "${TL_TEST_TARGET}.${suite}")
      string(APPEND script
             "add_test(\"${name}\" \"${TL_TEST_BINARY}\" \"--gtest_filter=${suite}.*\")\n"
             "set_tests_properties(\"${name}\" PROPERTIES WORKING_DIRECTORY \"${TL_TEST_WORKDIR}\""
             " TIMEOUT ${TL_TEST_TIMEOUT} LABELS ${TL_TEST_TARGET}"
             " FAIL_REGULAR_EXPRESSION \"${sanitizer_report}\")\n")
      if(DEFINED "cost_of_${name}")
        string(APPEND script "set_tests_properties(\"${name}\" PROPERTIES COST ${cost_of_${name}})\n")
      endif()
    endif()
  endforeach()
endif()
file(WRITE "${TL_TEST_OUTPUT}" "${script}")
