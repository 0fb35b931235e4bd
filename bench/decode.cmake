# The reply decoder beside nlohmann::json parsing the same bytes (a benchmark-only dependency).
find_package(nlohmann_json 3 REQUIRED)
tesqual_add_bench(decode_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/decode_bench.cpp
  LIBS tesqual_reply nlohmann_json::nlohmann_json)
