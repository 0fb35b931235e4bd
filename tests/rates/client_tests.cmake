# The HTTPS client of the rates module, against local TLS servers with run-time certificates.
tesqual_add_test(client_wire_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/client_wire_test.cpp
                 LIBS tesqual_rates tesqual_test_support)
