# Importing a FEBRABAN collection return of 100,000 payments with tavo-server --import-return.
if(TARGET tavo-server)
  add_executable(bench_settlement ${CMAKE_CURRENT_LIST_DIR}/bench_settlement.cpp)
  target_link_libraries(bench_settlement PRIVATE tavo_appserver benchmark::benchmark)
  target_compile_definitions(bench_settlement PRIVATE TAVO_SERVER_BIN="$<TARGET_FILE:tavo-server>")
  add_dependencies(bench_settlement tavo-server)
endif()
