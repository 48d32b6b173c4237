# The server's debt-list answer (store read, JSON encoding, frame) for the large taxpayer
# against the everyday one.
if(TARGET tavo-server)
  add_executable(bench_debtlist_answer ${CMAKE_CURRENT_LIST_DIR}/bench_debtlist_answer.cpp)
  target_link_libraries(bench_debtlist_answer PRIVATE tavo_appserver benchmark::benchmark)
endif()
