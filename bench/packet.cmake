add_executable(bench_packet ${CMAKE_CURRENT_LIST_DIR}/bench_packet.cpp)
target_link_libraries(bench_packet PRIVATE tavo_core benchmark::benchmark simdjson::simdjson)
