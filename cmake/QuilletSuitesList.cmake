# Run by CTest (through quillet_add_suites): lists the suites of ${program} and adds a
# test for each. A program that is not built yet, or that cannot list its cases, gets
# one failing test that says so, rather than silently no tests.
if(NOT EXISTS "${program}")
  get_filename_component(_name "${program}" NAME)
  add_test("${_name}_NOT_BUILT" "${program}")
  return()
endif()
execute_process(COMMAND "${program}" --gtest_list_tests
  OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _rc TIMEOUT 60)
get_filename_component(_name "${program}" NAME)
if(NOT _rc EQUAL 0)
  add_test("${_name}_LIST_FAILED" "${program}" --gtest_list_tests)
  return()
endif()
# _quillet_test(<name> <filter>): one test that runs the program's cases the filter picks.
function(_quillet_test name filter)
  add_test("${name}" "${program}" "--gtest_filter=${filter}")
  set(_labels "${labels}")
  if("${name}" MATCHES "^(${outside})")
    list(APPEND _labels e2e)
  endif()
  if("${name}" MATCHES "^(${sanitize})")
    list(APPEND _labels sanitize)
  endif()
  set_tests_properties("${name}" PROPERTIES LABELS "${_labels}" TIMEOUT ${timeout}
    ENVIRONMENT "${environment}")
  # The slow ones (measurements, full-size libraries) start first and get three times the
  # limit: on a machine of two processors, with other cases beside them, a measure typing
  # 10,000 characters several times takes minutes.
  if("${name}" MATCHES "^(${slow})")
    math(EXPR _long "${timeout} * 3")
    set_tests_properties("${name}" PROPERTIES COST 1000 TIMEOUT ${_long})
  endif()
endfunction()
string(REPLACE "\n" ";" _lines "${_out}")
# A suite's line is its name and a dot, a case's line two blanks and its name; either
# may be followed by "  # TypeParam = ..." or "  # GetParam() = ...".
set(_suite "")
foreach(_line IN LISTS _lines)
  string(REGEX REPLACE "  #.*$" "" _line "${_line}")
  if(_line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.$")
    set(_suite "${CMAKE_MATCH_1}")
    if(NOT _suite MATCHES "^(${isolated})$")
      _quillet_test("${_suite}" "${_suite}.*")
    endif()
  elseif(_line MATCHES "^  ([A-Za-z0-9_/]+)$")
    set(_case "${_suite}.${CMAKE_MATCH_1}")
    if(_suite MATCHES "^(${isolated})$")
      _quillet_test("${_case}" "${_case}")
    endif()
  endif()
endforeach()
