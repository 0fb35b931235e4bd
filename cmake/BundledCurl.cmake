# tesqual_bundled_curl(<source-dir> <version> <origin>)
#
# Defines CURL::libcurl as a static library built for this program from <source-dir>: HTTP and HTTPS
# over OpenSSL and zlib, nothing else. Loading a distribution's shared libcurl pulls in some 26 more
# libraries (LDAP, SSH, Kerberos, IDN, ...) on every run.
#
# The library is built at configure time, once per source, compiler and configuration, into
# TESQUAL_DEPS_CACHE/libcurl, outside the build trees, so every build tree of the checkout (release,
# tests, sanitizers, benchmarks, fuzzing) links the same archive. A lock lets parallel configures
# share one build.

# The whole configuration. Every switch exists from curl 7.88 on; switches a version does not know
# (newer ones such as CURL_USE_LIBPSL or the documentation switches) are reported unused by that
# version's CMake and change nothing.
#
# Optimised for size (MinSizeRel): a run executes only about 0.1 M instructions of libcurl's own code,
# its time being the network's and OpenSSL's, while the kernel maps in the neighbours of every page of
# code a run executes, so that the size of the code is memory paid at every start.
set(tesqual_curl_options
  -DCMAKE_BUILD_TYPE=MinSizeRel
  -DCMAKE_POSITION_INDEPENDENT_CODE=ON
  -DBUILD_SHARED_LIBS=OFF
  -DBUILD_STATIC_LIBS=ON
  -DBUILD_CURL_EXE=OFF
  -DBUILD_TESTING=OFF
  -DBUILD_EXAMPLES=OFF
  -DBUILD_LIBCURL_DOCS=OFF
  -DBUILD_MISC_DOCS=OFF
  -DENABLE_CURL_MANUAL=OFF
  -DENABLE_MANUAL=OFF
  -DPICKY_COMPILER=OFF
  -DCURL_USE_PKGCONFIG=OFF
  -DHTTP_ONLY=ON
  -DCURL_ENABLE_SSL=ON
  -DCURL_USE_OPENSSL=ON
  -DCURL_DISABLE_OPENSSL_AUTO_LOAD_CONFIG=ON
  -DCURL_ZLIB=ON
  -DCURL_CA_BUNDLE=none
  -DCURL_CA_PATH=none
  -DCURL_CA_FALLBACK=OFF
  -DCURL_CA_SEARCH_SAFE=OFF
  -DENABLE_THREADED_RESOLVER=ON
  -DENABLE_ARES=OFF
  -DUSE_NGHTTP2=OFF
  -DUSE_NGTCP2=OFF
  -DUSE_QUICHE=OFF
  -DUSE_MSH3=OFF
  -DUSE_LIBIDN2=OFF
  -DUSE_LIBRTMP=OFF
  -DUSE_HTTPSRR=OFF
  -DUSE_ECH=OFF
  -DUSE_SSLS_EXPORT=OFF
  -DCURL_USE_LIBPSL=OFF
  -DCURL_USE_LIBSSH2=OFF
  -DCURL_USE_LIBSSH=OFF
  -DCURL_USE_LIBUV=OFF
  -DCURL_USE_GSASL=OFF
  -DCURL_USE_GSSAPI=OFF
  -DCURL_BROTLI=OFF
  -DCURL_ZSTD=OFF
  -DCURL_DISABLE_LDAP=ON
  -DCURL_DISABLE_LDAPS=ON
  # Features the one request never turns on. Left in, their code is linked all the same, and every
  # OpenSSL and C library function it names is looked up at every start (the program binds at once).
  -DCURL_DISABLE_ALTSVC=ON
  -DCURL_DISABLE_COOKIES=ON
  -DCURL_DISABLE_DOH=ON
  -DCURL_DISABLE_GETOPTIONS=ON
  -DCURL_DISABLE_HSTS=ON
  -DCURL_DISABLE_HTTP_AUTH=ON
  -DCURL_DISABLE_CRYPTO_AUTH=ON
  -DCURL_DISABLE_MIME=ON
  -DCURL_DISABLE_FORM_API=ON
  -DCURL_DISABLE_NETRC=ON
  -DCURL_DISABLE_PROGRESS_METER=ON
  -DCURL_DISABLE_VERBOSE_STRINGS=ON)

include(CheckCCompilerFlag)
check_c_compiler_flag(-ffile-prefix-map=/a=b TESQUAL_C_HAS_FILE_PREFIX_MAP)

function(tesqual_bundled_curl source version origin)
  # Paths inside the archive name the source as "curl", not where this machine keeps it, so that two
  # checkouts build the same bytes.
  set(flags "${TESQUAL_CURL_C_FLAGS}")
  if(TESQUAL_C_HAS_FILE_PREFIX_MAP)
    string(APPEND flags " -ffile-prefix-map=${source}=curl")
  endif()
  # The key: the source, the compiler and every flag it is given.
  set(key_text "${origin}\n${CMAKE_C_COMPILER}\n${CMAKE_C_COMPILER_ID} ${CMAKE_C_COMPILER_VERSION}\n"
               "${CMAKE_C_FLAGS}\n${flags}\n${tesqual_curl_options}")
  string(SHA256 key "${key_text}")
  string(SUBSTRING "${key}" 0 12 key)
  string(REGEX REPLACE "[^A-Za-z0-9.+~-]" "_" version_key "${version}")
  set(root "${TESQUAL_DEPS_CACHE}/libcurl/${version_key}-${key}")
  set(prefix "${root}/install")

  file(MAKE_DIRECTORY "${TESQUAL_DEPS_CACHE}/libcurl")
  file(LOCK "${root}.lock" GUARD FUNCTION TIMEOUT 1800)
  if(NOT EXISTS "${root}/complete")
    message(STATUS "libcurl: building ${origin} (about a minute, once)")
    file(REMOVE_RECURSE "${root}")
    file(MAKE_DIRECTORY "${root}")
    set(launcher "")
    find_program(TESQUAL_CCACHE ccache)
    if(TESQUAL_CCACHE)
      set(launcher "-DCMAKE_C_COMPILER_LAUNCHER=${TESQUAL_CCACHE}")
    endif()
    string(TIMESTAMP started "%s" UTC)
    execute_process(
      COMMAND "${CMAKE_COMMAND}" -S "${source}" -B "${root}/build" -G "Unix Makefiles"
              "-DCMAKE_C_COMPILER=${CMAKE_C_COMPILER}" "-DCMAKE_C_FLAGS=${CMAKE_C_FLAGS} ${flags}"
              "-DCMAKE_INSTALL_PREFIX=${prefix}" -DCMAKE_INSTALL_LIBDIR=lib ${launcher}
              ${tesqual_curl_options}
      OUTPUT_FILE "${root}/configure.log" ERROR_FILE "${root}/configure.log"
      RESULT_VARIABLE configured)
    if(NOT configured EQUAL 0)
      message(FATAL_ERROR "libcurl: configuring ${origin} failed (see ${root}/configure.log); give another "
                          "source with -DTESQUAL_CURL_SOURCE=<curl release tarball or folder>, or link the "
                          "system's libcurl with -DTESQUAL_CURL=system")
    endif()
    cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
    execute_process(
      COMMAND "${CMAKE_COMMAND}" --build "${root}/build" --target install -j ${cores}
      OUTPUT_FILE "${root}/build.log" ERROR_FILE "${root}/build.log"
      RESULT_VARIABLE built)
    if(NOT built EQUAL 0)
      message(FATAL_ERROR "libcurl: building ${origin} failed (see ${root}/build.log); give another source "
                          "with -DTESQUAL_CURL_SOURCE=<curl release tarball or folder>, or link the system's "
                          "libcurl with -DTESQUAL_CURL=system")
    endif()
    string(TIMESTAMP finished "%s" UTC)
    math(EXPR seconds "${finished} - ${started}")
    # Switches this version of curl does not know, for the record.
    file(STRINGS "${root}/configure.log" unused_lines REGEX "^    [A-Z_0-9]+$")
    list(TRANSFORM unused_lines STRIP)
    list(JOIN unused_lines " " unused)
    file(REMOVE_RECURSE "${root}/build")
    string(REPLACE ";" "\n" options_text "${tesqual_curl_options}")
    file(WRITE "${root}/configuration.txt"
         "${origin}\nbuilt in ${seconds} s by ${CMAKE_C_COMPILER_ID} ${CMAKE_C_COMPILER_VERSION}"
         " with flags: ${CMAKE_C_FLAGS} ${flags}\nswitches this version does not know: ${unused}\n"
         "${options_text}\n")
    file(WRITE "${root}/complete" "${version}\n")
    message(STATUS "libcurl: built in ${seconds} s")
  endif()
  file(LOCK "${root}.lock" RELEASE)

  set(archive "${prefix}/lib/libcurl.a")
  if(NOT EXISTS "${archive}")
    message(FATAL_ERROR "libcurl: ${archive} is missing; remove ${root} to build it again")
  endif()
  add_library(CURL::libcurl STATIC IMPORTED GLOBAL)
  set_target_properties(CURL::libcurl PROPERTIES
    IMPORTED_LOCATION "${archive}"
    INTERFACE_INCLUDE_DIRECTORIES "${prefix}/include"
    INTERFACE_COMPILE_DEFINITIONS CURL_STATICLIB
    INTERFACE_LINK_LIBRARIES "OpenSSL::SSL;OpenSSL::Crypto;ZLIB::ZLIB;Threads::Threads")
  set(TESQUAL_CURL_ROOT "${root}" CACHE INTERNAL "The libcurl build used: configuration.txt, install/")
  set(TESQUAL_CURL_VERSION "${version}" CACHE INTERNAL "Version of the curl source built")
endfunction()
