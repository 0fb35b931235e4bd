# Runs the configure step's curl-source lookup on its own, for the tests of that step:
#   cmake -DCACHE=dir [-DGIVEN=tarball-or-folder] -P fetch_curl_source.cmake
# Prints "dir=...", "version=...", "origin=..." on success; "error=..." and exit status 1 on failure.
include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/CurlSource.cmake")
if(NOT DEFINED GIVEN)
  set(GIVEN "")
endif()
tesqual_curl_source("${CACHE}" "${GIVEN}" dir version origin error)
if(dir STREQUAL "")
  message("error=${error}")
  cmake_language(EXIT 1)
endif()
message("dir=${dir}")
message("version=${version}")
message("origin=${origin}")
