# Tests of the reply decoder (src/rates/decode.cpp and its json_* helpers).
tesqual_add_test(rates_decode_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/decode_syntax_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/decode_values_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/decode_keys_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/decode_strings_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/decode_reply_test.cpp
  LIBS tesqual_rates_decode)
