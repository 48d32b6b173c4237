# The debt window's load and marking operations on 10,000 and 100,000-row lists; the answer
# decoded and loaded against simdjson; the heap of a loaded list.
add_executable(bench_debtwindow ${CMAKE_CURRENT_LIST_DIR}/bench_debtwindow.cpp)
target_link_libraries(bench_debtwindow PRIVATE tavo_debtwindow benchmark::benchmark
  simdjson::simdjson tavo_heap_counter)
