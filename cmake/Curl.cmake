# Where libcurl comes from: defines CURL::libcurl and TESQUAL_CURL_LINKED (bundled or system).
#
#   TESQUAL_CURL=bundled  a static HTTP(S)-only libcurl built for this program (cmake/BundledCurl.cmake)
#                         from TESQUAL_CURL_SOURCE, else from the newest curl source the machine's Debian
#                         package sources serve;
#   TESQUAL_CURL=system   the machine's shared libcurl (find_package(CURL)), built with OpenSSL;
#   TESQUAL_CURL=auto     bundled when a source can be had, else system, and says so.
# The program is the same either way: its failure texts come from libcurl's codes and errno, never
# from libcurl's own messages.
set(TESQUAL_CURL "auto" CACHE STRING "Where libcurl comes from: auto, bundled or system")
set_property(CACHE TESQUAL_CURL PROPERTY STRINGS auto bundled system)
set(TESQUAL_CURL_SOURCE "" CACHE PATH
    "A curl release tarball or unpacked folder to build the bundled libcurl from (default: Debian's source)")
set(TESQUAL_DEPS_CACHE "${PROJECT_SOURCE_DIR}/.cache" CACHE PATH
    "Where the curl source and the static libcurl built from it are kept, shared by all build trees")

find_package(OpenSSL REQUIRED)
find_package(ZLIB REQUIRED)
set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)

include("${CMAKE_CURRENT_LIST_DIR}/CurlSource.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/BundledCurl.cmake")

string(CONCAT tesqual_curl_remedy
       "give a curl release with -DTESQUAL_CURL_SOURCE=<tarball or folder>, or link the system's libcurl with "
       "-DTESQUAL_CURL=system (Debian: apt-get install libcurl4-openssl-dev)")

# The system's libcurl, checked for the OpenSSL back end that the TLS set-up relies on. Sets
# <found-var>, and <why-var> when it is not usable.
function(tesqual_system_curl found_var why_var)
  set(TESQUAL_SYSTEM_CURL "" PARENT_SCOPE)
  set(${found_var} FALSE PARENT_SCOPE)
  find_package(CURL QUIET)
  if(NOT CURL_FOUND OR NOT TARGET CURL::libcurl)
    set(${why_var} "no libcurl development files were found" PARENT_SCOPE)
    return()
  endif()
  try_run(ran compiled "${CMAKE_BINARY_DIR}/curl-backend-check"
          SOURCES "${PROJECT_SOURCE_DIR}/cmake/curl_backend_check.c"
          LINK_LIBRARIES CURL::libcurl
          RUN_OUTPUT_VARIABLE backend)
  if(NOT compiled OR NOT ran EQUAL 0)
    set(${why_var} "the system's libcurl is not built with OpenSSL (${backend})" PARENT_SCOPE)
    return()
  endif()
  set(TESQUAL_SYSTEM_CURL "${backend}" PARENT_SCOPE)
  set_target_properties(CURL::libcurl PROPERTIES IMPORTED_GLOBAL TRUE)
  set(${found_var} TRUE PARENT_SCOPE)
endfunction()

if(NOT TESQUAL_CURL MATCHES "^(auto|bundled|system)$")
  message(FATAL_ERROR "libcurl: TESQUAL_CURL is \"${TESQUAL_CURL}\"; it is auto, bundled or system")
endif()

set(tesqual_curl_why "")
if(NOT TESQUAL_CURL STREQUAL "system")
  tesqual_curl_source("${TESQUAL_DEPS_CACHE}" "${TESQUAL_CURL_SOURCE}"
                      curl_source curl_version curl_origin tesqual_curl_why)
  if(NOT curl_source STREQUAL "")
    # Hardened as the program is (cmake/Hardening.cmake), and each function and object in a section
    # of its own, as the program's sources are (cmake/TesqualProgram.cmake): libcurl's objects are
    # linked whole otherwise, with every function the program never reaches. Its OpenSSL engine and
    # stapled-status (OCSP) code is left out the same way: the program uses neither.
    set(curl_c_flags ${TESQUAL_HARDENING_C_FLAGS} -DOPENSSL_NO_ENGINE -DOPENSSL_NO_OCSP)
    if(TESQUAL_LINKER_GC_SECTIONS)
      list(APPEND curl_c_flags -ffunction-sections -fdata-sections)
    endif()
    list(JOIN curl_c_flags " " TESQUAL_CURL_C_FLAGS)
    tesqual_bundled_curl("${curl_source}" "${curl_version}" "${curl_origin}")
    set(TESQUAL_CURL_LINKED bundled)
    message(STATUS "libcurl: static, ${curl_origin}")
  elseif(TESQUAL_CURL STREQUAL "bundled")
    message(FATAL_ERROR "libcurl: no curl source to build: ${tesqual_curl_why}; ${tesqual_curl_remedy}")
  endif()
endif()

if(NOT DEFINED TESQUAL_CURL_LINKED)
  tesqual_system_curl(system_found system_why)
  if(NOT system_found)
    if(TESQUAL_CURL STREQUAL "system")
      message(FATAL_ERROR "libcurl: ${system_why}; install libcurl4-openssl-dev (Debian) or the libcurl "
                          "development package built with OpenSSL, or build it in with -DTESQUAL_CURL=bundled")
    endif()
    message(FATAL_ERROR "libcurl: no curl source to build (${tesqual_curl_why}) and ${system_why}; "
                        "${tesqual_curl_remedy}")
  endif()
  set(TESQUAL_CURL_LINKED system)
  if(TESQUAL_CURL STREQUAL "auto")
    message(STATUS "libcurl: no curl source (${tesqual_curl_why}), so the system's shared libcurl "
                   "${TESQUAL_SYSTEM_CURL} is linked: about 27 more shared objects and twice the start-up "
                   "time of the static build; -DTESQUAL_CURL_SOURCE=<curl release> builds it in")
  else()
    message(STATUS "libcurl: the system's shared libcurl ${TESQUAL_SYSTEM_CURL}")
  endif()
  set(TESQUAL_CURL_ROOT "" CACHE INTERNAL "The libcurl build used: configuration.txt, install/")
endif()
