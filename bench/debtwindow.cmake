# The debt window's load and marking operations on 10,000 and 100,000-row lists.
add_executable(bench_debtwindow ${CMAKE_CURRENT_LIST_DIR}/bench_debtwindow.cpp)
target_link_libraries(bench_debtwindow PRIVATE tavo_debtwindow benchmark::benchmark)
