# The parsers of what a peer sends, tested on their own: reply heads and redirect locations.
tesqual_add_test(request_url_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/request_url_test.cpp LIBS tesqual_rates)
tesqual_add_test(reply_head_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/reply_head_test.cpp LIBS tesqual_rates)
tesqual_add_test(status_line_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/status_line_test.cpp LIBS tesqual_rates)
