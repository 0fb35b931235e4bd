# Whole-process measurements (bench/run): a build of the program that trusts the shipped roots plus a
# CA made at build time and is aimed at a loopback port, the bare baseline for the author screen, the
# library-loading floor, the plain OpenSSL client that makes the same fetch, and the helper that times
# runs of a command.
set(TESQUAL_BENCH_PORT 18445 CACHE STRING "Loopback port of the local rate service in the whole-run benchmark")

# Round-robin runs of several commands, with CPU time and peak memory from wait4().
add_executable(tesqual_process_stats ${CMAKE_CURRENT_LIST_DIR}/process_stats.cpp)

# Prints the same six lines as the author screen of the program below, and nothing else.
add_executable(tesqual_author_baseline ${CMAKE_CURRENT_LIST_DIR}/author_baseline.cpp)
target_compile_definitions(tesqual_author_baseline PRIVATE
  "AUTHOR_WEBSITE=\"${TESQUAL_AUTHOR_WEBSITE}\""
  "AUTHOR_IM=\"${TESQUAL_AUTHOR_IM}\""
  "AUTHOR_EMAIL=\"${TESQUAL_AUTHOR_EMAIL}\"")

# The same one-line program linked against OpenSSL and zlib: the cost of loading the program's libraries
# before any work is done.
add_executable(tesqual_floor_openssl ${CMAKE_CURRENT_LIST_DIR}/link_floor.cpp)
target_link_libraries(tesqual_floor_openssl PRIVATE OpenSSL::SSL OpenSSL::Crypto ZLIB::ZLIB)

# The local rate service lives with the tests' support code.
if(TARGET tesqual_test_rate_server)
  set(bench_pki "${CMAKE_CURRENT_BINARY_DIR}/bench-pki")
  set(bench_bundle "${CMAKE_CURRENT_BINARY_DIR}/bench-root-bundle.pem")
  add_custom_command(
    OUTPUT "${bench_pki}/ca.pem" "${bench_pki}/server-chain.pem" "${bench_pki}/server-key.pem"
    COMMAND tesqual_test_rate_server --make-certs "${bench_pki}"
    DEPENDS tesqual_test_rate_server
    COMMENT "Making the benchmark certificates"
    VERBATIM)
  # The shipped roots first and the local CA last, so that setting up trust costs at least as much
  # as in the shipped program.
  add_custom_command(
    OUTPUT "${bench_bundle}"
    COMMAND sh -c "cat \"$1\" \"$2\" > \"$3\"" sh "${TESQUAL_ROOT_BUNDLE}" "${bench_pki}/ca.pem" "${bench_bundle}"
    DEPENDS "${TESQUAL_ROOT_BUNDLE}" "${bench_pki}/ca.pem"
    COMMENT "Joining the shipped roots and the benchmark CA"
    VERBATIM)
  add_custom_target(tesqual_bench_pki
    DEPENDS "${bench_bundle}" "${bench_pki}/server-chain.pem" "${bench_pki}/server-key.pem")
  tesqual_embed_bundle(tesqual_certs_bench "${bench_bundle}")

  tesqual_add_program(tesqual_bench
    HOST "localhost:${TESQUAL_BENCH_PORT}"
    ORIGIN "${TESQUAL_BANK_SITE_ORIGIN}"
    BUNDLE_LIBRARY tesqual_certs_bench
    WEBSITE "${TESQUAL_AUTHOR_WEBSITE}"
    IM "${TESQUAL_AUTHOR_IM}"
    EMAIL "${TESQUAL_AUTHOR_EMAIL}")
  add_dependencies(tesqual_bench tesqual_bench_pki)

  # The same program aimed at the port named in the environment, for benchmarks that put a relay of
  # their own on a free port between it and the rate service (bench/round_trips). Built with
  # tesqual_bench, so that whatever builds the one has the other.
  tesqual_add_program(tesqual_bench_env_port
    HOST "localhost"
    PORT_FROM_ENVIRONMENT
    ORIGIN "${TESQUAL_BANK_SITE_ORIGIN}"
    BUNDLE_LIBRARY tesqual_certs_bench
    WEBSITE "${TESQUAL_AUTHOR_WEBSITE}"
    IM "${TESQUAL_AUTHOR_IM}"
    EMAIL "${TESQUAL_AUTHOR_EMAIL}")
  add_dependencies(tesqual_bench tesqual_bench_env_port)

  # The floor under a full run: the same fetch by a plain OpenSSL client, linked as the program is.
  # Both use the program's root index (floor_trust.cpp) and end the same way (floor_gunzip.cpp).
  add_library(tesqual_floor_common STATIC
    ${CMAKE_CURRENT_LIST_DIR}/floor_trust.cpp ${CMAKE_CURRENT_LIST_DIR}/floor_gunzip.cpp)
  target_compile_definitions(tesqual_floor_common PUBLIC
    FLOOR_HOST="localhost" FLOOR_PORT="${TESQUAL_BENCH_PORT}" FLOOR_ORIGIN="${TESQUAL_BANK_SITE_ORIGIN}")
  target_link_libraries(tesqual_floor_common PUBLIC tesqual_certs_bench OpenSSL::SSL OpenSSL::Crypto ZLIB::ZLIB)
  add_dependencies(tesqual_floor_common tesqual_bench_pki)
  add_executable(tesqual_floor_fetch ${CMAKE_CURRENT_LIST_DIR}/floor_client.cpp)
  # The shared libraries in the program's order, which is the order the loader searches them in.
  target_link_libraries(tesqual_floor_fetch PRIVATE tesqual_floor_common OpenSSL::SSL OpenSSL::Crypto ZLIB::ZLIB)
  target_link_options(tesqual_floor_fetch PRIVATE -static-libstdc++ -static-libgcc)
  if(TESQUAL_LINKER_GC_SECTIONS)
    target_link_options(tesqual_floor_fetch PRIVATE -Wl,--gc-sections)
  endif()
else()
  message(STATUS "bench: tesqual_bench needs the local rate service of the tests (TESQUAL_BUILD_TESTS=ON)")
endif()
