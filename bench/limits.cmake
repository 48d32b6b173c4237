add_executable(bench_limits ${CMAKE_CURRENT_LIST_DIR}/bench_limits.cpp)
target_link_libraries(bench_limits PRIVATE tavo_appserver benchmark::benchmark)
