# Read by CTest as it starts, once for each test program (tesqual_add_test in tests/CMakeLists.txt):
# adds one test per GoogleTest suite of the program, `<program>:<Suite>`, which runs that suite's cases
# in one process. The suites are listed again whenever the program is newer than the list.
#
# In: tesqual_program_name, tesqual_program, tesqual_suite_list (the listing's file),
# tesqual_suite_properties (test properties for each suite).
if(NOT EXISTS "${tesqual_program}")
  # Not built yet: one test that fails and says so.
  add_test("${tesqual_program_name}_NOT_BUILT" "${tesqual_program_name}_NOT_BUILT")
  return()
endif()

if("${tesqual_program}" IS_NEWER_THAN "${tesqual_suite_list}")
  execute_process(COMMAND "${tesqual_program}" --gtest_list_tests
                  OUTPUT_VARIABLE listing ERROR_VARIABLE listing RESULT_VARIABLE status TIMEOUT 60)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${tesqual_program} --gtest_list_tests failed (${status}):\n${listing}")
  endif()
  # A suite is a line "Name." or "Prefix/Name.  # TypeParam = ..."; its cases follow, indented.
  string(REGEX MATCHALL "\n[A-Za-z_][A-Za-z0-9_/]*\\." suites "\n${listing}")
  list(TRANSFORM suites REPLACE "^\n(.*)\\.$" "\\1")
  file(WRITE "${tesqual_suite_list}" "${suites}")
endif()

file(READ "${tesqual_suite_list}" suites)
foreach(suite IN LISTS suites)
  set(test "${tesqual_program_name}:${suite}")
  add_test("${test}" "${tesqual_program}" "--gtest_filter=${suite}.*")
  # Skipped when every case of the suite skipped itself (and nothing failed); a suite with some cases
  # run passes or fails by them.
  set_tests_properties("${test}" PROPERTIES
    SKIP_REGULAR_EXPRESSION "\\[  PASSED  \\] 0 tests\\.\n(\\[  SKIPPED \\] [^\n]*\n)+$"
    ${tesqual_suite_properties})
endforeach()
