# The reply decoder: pure, no network. Included by src/rates/CMakeLists.txt.
add_library(tesqual_rates_decode STATIC
  ${CMAKE_CURRENT_LIST_DIR}/decode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/decode_type_error.cpp
  ${CMAKE_CURRENT_LIST_DIR}/json_cursor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/json_key_match.cpp
  ${CMAKE_CURRENT_LIST_DIR}/json_syntax_error.cpp
  ${CMAKE_CURRENT_LIST_DIR}/json_unescape.cpp
  ${CMAKE_CURRENT_LIST_DIR}/json_validate.cpp
)
target_include_directories(tesqual_rates_decode PUBLIC "${PROJECT_SOURCE_DIR}/src")
target_link_libraries(tesqual_rates_decode PRIVATE tesqual_text)
