# The HTTPS client of the rates module, against local TLS servers with run-time certificates.
tesqual_add_test(client_wire_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/client_wire_test.cpp
                 LIBS tesqual_rates tesqual_test_support)
tesqual_add_test(client_tls_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/client_tls_test.cpp
                 LIBS tesqual_rates tesqual_test_support)
tesqual_add_test(client_redirect_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/client_redirect_test.cpp
                 LIBS tesqual_rates tesqual_test_support)
tesqual_add_test(client_gzip_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/client_gzip_test.cpp
                 LIBS tesqual_rates tesqual_test_support)
tesqual_add_test(client_timeout_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/client_timeout_test.cpp
                 LIBS tesqual_rates tesqual_test_support)
tesqual_add_test(client_failure_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/client_failure_test.cpp
                 LIBS tesqual_rates tesqual_test_support CURL::libcurl)
tesqual_add_test(client_trust_store_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/client_trust_store_test.cpp
                 LIBS tesqual_rates tesqual_certs tesqual_test_support OpenSSL::SSL)
tesqual_add_test(client_quoting_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/client_quoting_test.cpp
                 LIBS tesqual_rates tesqual_test_support CURL::libcurl)
