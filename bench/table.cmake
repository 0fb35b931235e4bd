# TextTable rendering a large rate-like table; bench/table_vs_tabulate.py compares it with Python's tabulate.
tesqual_add_bench(table_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/table_bench.cpp
  LIBS tesqual_table tesqual_report)
