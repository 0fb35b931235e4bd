# The report guard (bench/run): the rate report's CPU time on 27, 1,000 and 10,000 rows, which
# bench/report_guard.py sets beside Python's tabulate drawing the same rows.
add_executable(tesqual_report_rows ${CMAKE_CURRENT_LIST_DIR}/report_rows.cpp)
target_link_libraries(tesqual_report_rows PRIVATE tesqual_report tesqual_reply)
