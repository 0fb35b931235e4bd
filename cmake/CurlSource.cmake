# tesqual_curl_source(<cache> <given> <dir-var> <version-var> <origin-var> <error-var>)
#
# Finds the curl source to build the static libcurl from, fetching it into <cache>/curl-source only
# when the cache lacks it:
#   - <given> (TESQUAL_CURL_SOURCE), when not empty: an unpacked curl release folder, or a release
#     tarball, unpacked once into the cache;
#   - otherwise the newest curl source the machine's Debian package sources serve
#     (scripts/fetch-curl-source), fetched once and then reused without asking apt again.
# Every fetch runs under one lock held for the whole fetch and unpacks into a private folder that is
# renamed into place only when complete, so parallel configures and interrupted fetches are harmless.
# Sets <dir-var> to the folder holding curl's CMakeLists.txt, <version-var> and <origin-var> (what
# configuration.txt records); on failure sets <error-var> to one line saying why, and <dir-var> empty.
#
# Plain CMake, so it also runs in script mode (tests/build drives it with stand-ins for apt).

function(tesqual_curl_release_version dir out)
  set(version "unknown")
  if(EXISTS "${dir}/include/curl/curlver.h")
    file(STRINGS "${dir}/include/curl/curlver.h" line REGEX "^#define LIBCURL_VERSION \"")
    if(line MATCHES "\"([^\"]+)\"")
      set(version "${CMAKE_MATCH_1}")
    endif()
  endif()
  set(${out} "${version}" PARENT_SCOPE)
endfunction()

# The folder holding curl's CMakeLists.txt inside <dir>: <dir> itself or its one top-level folder.
function(tesqual_curl_source_root dir out)
  set(${out} "" PARENT_SCOPE)
  if(EXISTS "${dir}/CMakeLists.txt" AND EXISTS "${dir}/include/curl/curl.h")
    set(${out} "${dir}" PARENT_SCOPE)
    return()
  endif()
  file(GLOB inner LIST_DIRECTORIES true "${dir}/*")
  foreach(candidate IN LISTS inner)
    if(EXISTS "${candidate}/CMakeLists.txt" AND EXISTS "${candidate}/include/curl/curl.h")
      set(${out} "${candidate}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

function(tesqual_curl_source cache given dir_var version_var origin_var error_var)
  set(${dir_var} "" PARENT_SCOPE)
  set(${error_var} "" PARENT_SCOPE)
  set(sources "${cache}/curl-source")

  # A given folder is used where it is; nothing to fetch or lock.
  if(NOT given STREQUAL "" AND IS_DIRECTORY "${given}")
    tesqual_curl_source_root("${given}" root)
    if(root STREQUAL "")
      set(${error_var} "${given} holds no curl source (no CMakeLists.txt beside include/curl/curl.h)" PARENT_SCOPE)
      return()
    endif()
    tesqual_curl_release_version("${root}" version)
    set(${dir_var} "${root}" PARENT_SCOPE)
    set(${version_var} "${version}" PARENT_SCOPE)
    set(${origin_var} "curl ${version} from the folder ${given}" PARENT_SCOPE)
    return()
  endif()
  if(NOT given STREQUAL "" AND NOT EXISTS "${given}")
    set(${error_var} "${given} does not exist" PARENT_SCOPE)
    return()
  endif()

  file(MAKE_DIRECTORY "${sources}")
  file(LOCK "${sources}/.lock" GUARD FUNCTION TIMEOUT 1800 RESULT_VARIABLE locked)
  if(NOT locked EQUAL 0)
    set(${error_var} "could not lock ${sources}/.lock: ${locked}" PARENT_SCOPE)
    return()
  endif()
  # Holding the lock, any unfinished folder is what an interrupted fetch left.
  file(GLOB leftovers LIST_DIRECTORIES true "${sources}/partial.*")
  if(leftovers)
    file(REMOVE_RECURSE ${leftovers})
  endif()

  if(NOT given STREQUAL "")
    # A release tarball: unpacked once per content.
    file(SHA256 "${given}" sum)
    string(SUBSTRING "${sum}" 0 16 sum)
    set(final "${sources}/release-${sum}")
    if(NOT IS_DIRECTORY "${final}")
      string(RANDOM LENGTH 8 token)
      set(work "${sources}/partial.${token}")
      file(MAKE_DIRECTORY "${work}/unpacked")
      execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${given}" WORKING_DIRECTORY "${work}/unpacked"
                      RESULT_VARIABLE unpacked OUTPUT_QUIET ERROR_QUIET)
      set(root "")
      if(unpacked EQUAL 0)
        tesqual_curl_source_root("${work}/unpacked" root)
      endif()
      if(root STREQUAL "")
        file(REMOVE_RECURSE "${work}")
        set(${error_var} "${given} holds no curl source (no CMakeLists.txt beside include/curl/curl.h)" PARENT_SCOPE)
        return()
      endif()
      file(RENAME "${root}" "${work}/src")
      get_filename_component(name "${given}" NAME)
      file(WRITE "${work}/origin.txt" "the release tarball ${name} (SHA-256 ${sum}...)\n")
      file(REMOVE_RECURSE "${work}/unpacked")
      file(RENAME "${work}" "${final}")
    endif()
    tesqual_curl_release_version("${final}/src" version)
    file(READ "${final}/origin.txt" origin)
    string(STRIP "${origin}" origin)
    set(${dir_var} "${final}/src" PARENT_SCOPE)
    set(${version_var} "${version}" PARENT_SCOPE)
    set(${origin_var} "curl ${version} from ${origin}" PARENT_SCOPE)
    return()
  endif()

  # Debian's source: the one fetched before, else the newest the package sources serve.
  set(final "")
  if(EXISTS "${sources}/debian.current")
    file(STRINGS "${sources}/debian.current" version LIMIT_COUNT 1)
    if(NOT version STREQUAL "" AND EXISTS "${sources}/debian-${version}/src/CMakeLists.txt")
      set(final "${sources}/debian-${version}")
    endif()
  endif()
  if(final STREQUAL "")
    message(STATUS "libcurl: fetching the newest curl source the package sources serve")
    get_filename_component(here "${CMAKE_CURRENT_FUNCTION_LIST_DIR}" DIRECTORY)
    execute_process(
      COMMAND bash "${here}/scripts/fetch-curl-source" "${sources}"
      OUTPUT_VARIABLE final ERROR_VARIABLE why
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE fetched)
    if(NOT fetched EQUAL 0 OR NOT EXISTS "${final}/src/CMakeLists.txt")
      if(why STREQUAL "")
        set(why "scripts/fetch-curl-source ended with ${fetched}")
      endif()
      string(REGEX REPLACE "\n.*" "" why "${why}")
      set(${error_var} "${why}" PARENT_SCOPE)
      return()
    endif()
    file(STRINGS "${sources}/debian.current" version LIMIT_COUNT 1)
  endif()
  set(${dir_var} "${final}/src" PARENT_SCOPE)
  set(${version_var} "${version}" PARENT_SCOPE)
  set(${origin_var} "Debian source package curl ${version}" PARENT_SCOPE)
endfunction()
