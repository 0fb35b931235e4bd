# CURL::libcurl as a static library built for this program from Debian's source of the machine's libcurl
# (the same version and Debian patches): HTTP and HTTPS over OpenSSL and zlib, nothing else. Loading
# Debian's shared libcurl pulls in 26 more libraries (LDAP, SSH, Kerberos, IDN, ...) on every run.
#
# The library is built at configure time, once per libcurl version and configuration, into a cache
# outside the build trees (TESQUAL_DEPS_CACHE, by default .cache/ in the source tree), so every build
# tree of the checkout (release, tests, sanitizers, benchmarks, fuzzing) links the same archive.
# scripts/install-deps --curl-source fetches the source with apt-get source when it is not there yet.
set(TESQUAL_DEPS_CACHE "${PROJECT_SOURCE_DIR}/.cache" CACHE PATH
    "Where the libcurl source and the static libcurl built from it are kept, shared by all build trees")

find_package(OpenSSL REQUIRED)
find_package(ZLIB REQUIRED)
set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)

# The whole configuration; it is part of the cache key, so a change here builds a new library.
set(tesqual_curl_options
  -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_POSITION_INDEPENDENT_CODE=ON
  -DBUILD_SHARED_LIBS=OFF
  -DBUILD_CURL_EXE=OFF
  -DBUILD_TESTING=OFF
  -DENABLE_MANUAL=OFF
  -DPICKY_COMPILER=OFF
  -DHTTP_ONLY=ON
  -DCURL_ENABLE_SSL=ON
  -DCURL_USE_OPENSSL=ON
  -DCURL_DISABLE_OPENSSL_AUTO_LOAD_CONFIG=ON
  -DCURL_ZLIB=ON
  -DCURL_CA_BUNDLE=none
  -DCURL_CA_PATH=none
  -DCURL_CA_FALLBACK=OFF
  -DENABLE_THREADED_RESOLVER=ON
  -DENABLE_ARES=OFF
  -DUSE_NGHTTP2=OFF
  -DUSE_LIBIDN2=OFF
  -DCURL_USE_LIBPSL=OFF
  -DCURL_USE_LIBSSH2=OFF
  -DCURL_USE_LIBSSH=OFF
  -DCURL_USE_GSSAPI=OFF
  -DCURL_BROTLI=OFF
  -DCURL_ZSTD=OFF
  -DCURL_DISABLE_LDAP=ON
  -DCURL_DISABLE_LDAPS=ON)

execute_process(
  COMMAND bash "${PROJECT_SOURCE_DIR}/scripts/install-deps" --curl-source
  WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
  OUTPUT_VARIABLE tesqual_curl_source
  OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE fetched)
if(NOT fetched EQUAL 0 OR NOT EXISTS "${tesqual_curl_source}/CMakeLists.txt")
  message(FATAL_ERROR "libcurl: Debian's curl source could not be fetched (scripts/install-deps --curl-source)")
endif()
get_filename_component(tesqual_curl_version "${tesqual_curl_source}" DIRECTORY)
get_filename_component(tesqual_curl_version "${tesqual_curl_version}" NAME)

string(SHA256 options_hash "${tesqual_curl_options}")
string(SUBSTRING "${options_hash}" 0 12 options_hash)
string(REGEX REPLACE "[^A-Za-z0-9.+~-]" "_" version_key "${tesqual_curl_version}")
set(curl_root "${TESQUAL_DEPS_CACHE}/libcurl/${version_key}-${options_hash}")
set(TESQUAL_CURL_PREFIX "${curl_root}/install")
set(TESQUAL_CURL_VERSION "${tesqual_curl_version}" CACHE INTERNAL "Debian version of the libcurl source built")
set(TESQUAL_CURL_ROOT "${curl_root}" CACHE INTERNAL "The libcurl build used: configuration.txt, install/")

# Several build trees may be configured at once: one builds, the others wait and then take its result.
file(MAKE_DIRECTORY "${TESQUAL_DEPS_CACHE}/libcurl")
file(LOCK "${curl_root}.lock" GUARD PROCESS TIMEOUT 1800)
if(NOT EXISTS "${curl_root}/complete")
  message(STATUS "libcurl: building ${tesqual_curl_version} into ${curl_root}")
  file(REMOVE_RECURSE "${curl_root}")
  file(MAKE_DIRECTORY "${curl_root}")
  set(launcher "")
  find_program(TESQUAL_CCACHE ccache)
  if(TESQUAL_CCACHE)
    set(launcher "-DCMAKE_C_COMPILER_LAUNCHER=${TESQUAL_CCACHE}")
  endif()
  string(TIMESTAMP started "%s" UTC)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${tesqual_curl_source}" -B "${curl_root}/build" -G "Unix Makefiles"
            "-DCMAKE_INSTALL_PREFIX=${TESQUAL_CURL_PREFIX}" -DCMAKE_INSTALL_LIBDIR=lib ${launcher}
            ${tesqual_curl_options}
    OUTPUT_FILE "${curl_root}/configure.log" ERROR_FILE "${curl_root}/configure.log"
    RESULT_VARIABLE configured)
  if(NOT configured EQUAL 0)
    message(FATAL_ERROR "libcurl: configuring failed; see ${curl_root}/configure.log")
  endif()
  cmake_host_system_information(RESULT cores QUERY NUMBER_OF_PHYSICAL_CORES)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" --build "${curl_root}/build" --target install -j ${cores}
    OUTPUT_FILE "${curl_root}/build.log" ERROR_FILE "${curl_root}/build.log"
    RESULT_VARIABLE built)
  if(NOT built EQUAL 0)
    message(FATAL_ERROR "libcurl: building failed; see ${curl_root}/build.log")
  endif()
  string(TIMESTAMP finished "%s" UTC)
  math(EXPR seconds "${finished} - ${started}")
  file(REMOVE_RECURSE "${curl_root}/build")
  string(REPLACE ";" "\n" options_text "${tesqual_curl_options}")
  file(WRITE "${curl_root}/configuration.txt"
       "Debian source package curl ${tesqual_curl_version}\nbuilt in ${seconds} s\n${options_text}\n")
  file(WRITE "${curl_root}/complete" "${tesqual_curl_version}\n")
  message(STATUS "libcurl: built in ${seconds} s")
endif()
file(LOCK "${curl_root}.lock" RELEASE)

set(archive "${TESQUAL_CURL_PREFIX}/lib/libcurl.a")
if(NOT EXISTS "${archive}")
  message(FATAL_ERROR "libcurl: ${archive} is missing; remove ${curl_root} to build it again")
endif()
add_library(CURL::libcurl STATIC IMPORTED GLOBAL)
set_target_properties(CURL::libcurl PROPERTIES
  IMPORTED_LOCATION "${archive}"
  INTERFACE_INCLUDE_DIRECTORIES "${TESQUAL_CURL_PREFIX}/include"
  INTERFACE_COMPILE_DEFINITIONS CURL_STATICLIB
  INTERFACE_LINK_LIBRARIES "OpenSSL::SSL;OpenSSL::Crypto;ZLIB::ZLIB;Threads::Threads")
message(STATUS "libcurl: static ${tesqual_curl_version} from ${TESQUAL_CURL_PREFIX}")
