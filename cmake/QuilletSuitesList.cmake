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
string(REPLACE "\n" ";" _lines "${_out}")
# A suite's line is its name and a dot, a case's line two blanks and its name; either
# may be followed by "  # TypeParam = ..." or "  # GetParam() = ...".
set(_suite "")
foreach(_line IN LISTS _lines)
  string(REGEX REPLACE "  #.*$" "" _line "${_line}")
  if(_line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.$")
    set(_suite "${CMAKE_MATCH_1}")
    if(NOT _suite MATCHES "^(${isolated})$")
      add_test("${_suite}" "${program}" "--gtest_filter=${_suite}.*")
      set_tests_properties("${_suite}" PROPERTIES LABELS "${labels}" TIMEOUT ${timeout}
        ENVIRONMENT "${environment}")
      if("${_suite}" MATCHES "^(${slow})")
        set_tests_properties("${_suite}" PROPERTIES COST 1000)
      endif()
    endif()
  elseif(_line MATCHES "^  ([A-Za-z0-9_/]+)$")
    set(_case "${_suite}.${CMAKE_MATCH_1}")
    if(NOT _suite MATCHES "^(${isolated})$")
      continue()
    endif()
    add_test("${_case}" "${program}" "--gtest_filter=${_case}")
    set_tests_properties("${_case}" PROPERTIES LABELS "${labels}" TIMEOUT ${timeout}
      ENVIRONMENT "${environment}")
    if("${_case}" MATCHES "^(${slow})")
      set_tests_properties("${_case}" PROPERTIES COST 1000)
    endif()
  endif()
endforeach()
