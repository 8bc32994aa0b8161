# Read by CTest before it runs anything: lists the suites of one test program and adds a test for each, a
# process running every case of that suite. The cases of a suite share a fixture and run one after another
# in a developer's run of the program as well; a process per case cost more in start-up under the
# sanitizers than the cases themselves.
#
# Set by the including file: QUENMAR_SUITES_PROGRAM, QUENMAR_SUITES_TARGET, QUENMAR_SUITES_LIST (the file
# the tests are written to, made again whenever the program, this file or the including one is newer),
# QUENMAR_SUITES_WORKING_DIRECTORY, QUENMAR_SUITES_LABEL, QUENMAR_SUITES_TIMEOUT, QUENMAR_SUITES_ENVIRONMENT
# (a list of VAR=value), QUENMAR_SUITES_IN_SESSION (for tests that drive a desktop: the script that starts the
# program in the headless session CTest hands the test, as a resource "desktop_session" of one slot; empty for
# the others).

if(NOT EXISTS "${QUENMAR_SUITES_PROGRAM}")
  # Not built (yet): one failing test says so instead of silently running nothing.
  add_test("${QUENMAR_SUITES_TARGET}_NOT_BUILT" "${QUENMAR_SUITES_TARGET}_NOT_BUILT")
  return()
endif()

if(NOT EXISTS "${QUENMAR_SUITES_LIST}" OR "${QUENMAR_SUITES_PROGRAM}" IS_NEWER_THAN "${QUENMAR_SUITES_LIST}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${QUENMAR_SUITES_LIST}"
   OR "${CMAKE_PARENT_LIST_FILE}" IS_NEWER_THAN "${QUENMAR_SUITES_LIST}")
  execute_process(
    COMMAND "${QUENMAR_SUITES_PROGRAM}" --gtest_list_tests
    WORKING_DIRECTORY "${QUENMAR_SUITES_WORKING_DIRECTORY}"
    TIMEOUT 60
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${QUENMAR_SUITES_PROGRAM} could not list its tests (${result}):\n${output}\n${errors}")
  endif()

  # One argument holding the whole list: the property's values are separated by semicolons.
  set(environment "${QUENMAR_SUITES_ENVIRONMENT}")
  set(content "")
  string(REPLACE "\n" ";" lines "${output}")
  foreach(line IN LISTS lines)
    # A suite's line starts in the first column ("Suite." or "Prefix/Suite.", perhaps with a comment);
    # its cases follow, indented.
    if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.")
      set(suite "${CMAKE_MATCH_1}")
      if(suite MATCHES "^DISABLED_|/DISABLED_")
        continue()
      endif()
      set(launcher "")
      set(resources "")
      if(QUENMAR_SUITES_IN_SESSION)
        set(launcher "[==[${QUENMAR_SUITES_IN_SESSION}]==] ")
        set(resources " RESOURCE_GROUPS desktop_session:1")
      endif()
      string(APPEND content
        "add_test([==[${suite}]==] ${launcher}[==[${QUENMAR_SUITES_PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
        "set_tests_properties([==[${suite}]==] PROPERTIES"
        " LABELS [==[${QUENMAR_SUITES_LABEL}]==] TIMEOUT ${QUENMAR_SUITES_TIMEOUT}"
        " WORKING_DIRECTORY [==[${QUENMAR_SUITES_WORKING_DIRECTORY}]==]${resources}")
      if(environment)
        string(APPEND content " ENVIRONMENT [==[${environment}]==]")
      endif()
      string(APPEND content ")\n")
    endif()
  endforeach()
  file(WRITE "${QUENMAR_SUITES_LIST}" "${content}")
endif()

include("${QUENMAR_SUITES_LIST}")
