# TextColumns (with and without its memo) beside glibc's mbstowcs + wcswidth on the same texts.
tesqual_add_bench(textwidth_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/textwidth_bench.cpp
  LIBS tesqual_textwidth)
