# quillet_add_suites(<program> LABELS <labels> [TIMEOUT <s>] [ISOLATED <regex>]
#                    [SLOW <regex>] [ENVIRONMENT <env>...]):
# every test suite of a GoogleTest program becomes one CTest test that runs the suite's
# cases in one process of the program (--gtest_filter=<Suite>.*). A process a case
# spends most of a short case's time starting the program (under the sanitizers about
# a second for a program with a QApplication); a process a suite keeps the cases of
# different suites apart and lets CTest run suites in parallel. As with
# gtest_discover_tests' PRE_TEST mode, the program is asked for its suites when CTest
# runs, so that a build that adds a case needs no new configure. The suites ISOLATED
# matches keep a process a case: their cases start and end whole program lives in the
# test process, and a life leaves state behind that the next one may trip on.
# The tests whose names SLOW matches (from their start) are started first: a build
# folder's first run knows no test's time, and a long test started last would keep the
# others' cores idle while it ends. The suites OUTSIDE matches drive a whole program of
# another maker (a web browser) and carry the label e2e too, so that they run with the
# end-to-end tests, few at once, and not among the many unit suites. The tests SANITIZE
# matches carry the label sanitize too: the end-to-end tests that the sanitizer build
# runs as well (scripts/test.sh --sanitize). They also get three times
# TIMEOUT: a measure that takes several minutes on a busy two-core machine would
# otherwise end at the limit and run again, alone, after all the others.
function(quillet_add_suites program)
  cmake_parse_arguments(Q "" "LABELS;TIMEOUT;ISOLATED;SLOW;OUTSIDE;SANITIZE" "ENVIRONMENT" ${ARGN})
  if(NOT Q_TIMEOUT)
    set(Q_TIMEOUT 1200)
  endif()
  if(NOT Q_ISOLATED)
    set(Q_ISOLATED "-")
  endif()
  if(NOT Q_SLOW)
    set(Q_SLOW "-")
  endif()
  if(NOT Q_OUTSIDE)
    set(Q_OUTSIDE "-")
  endif()
  if(NOT Q_SANITIZE)
    set(Q_SANITIZE "-")
  endif()
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${program}_suites.cmake")
  file(GENERATE OUTPUT "${script}" CONTENT "set(program \"$<TARGET_FILE:${program}>\")
set(labels \"${Q_LABELS}\")
set(timeout ${Q_TIMEOUT})
set(isolated \"${Q_ISOLATED}\")
set(slow \"${Q_SLOW}\")
set(outside \"${Q_OUTSIDE}\")
set(sanitize \"${Q_SANITIZE}\")
set(environment \"${Q_ENVIRONMENT}\")
include(\"${CMAKE_SOURCE_DIR}/cmake/QuilletSuitesList.cmake\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()
